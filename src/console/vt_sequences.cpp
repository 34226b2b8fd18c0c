/*
 * Encodes drawing steps in one pass, in order, appending each one's bytes to the caller's string.
 * No cursor position is tracked, so each move is relative to where the earlier steps left the
 * cursor.
 */
#include "vt_sequences.hpp"

namespace cuepick {
namespace {

// CSI n <final>; the count is always written, 1 included.
void appendControlSequence(int count, char final, std::string& out) {
  // Terminals read a count of 0 as 1, so ESC [ 0 A would still move up a row.
  if (count <= 0) {
    return;
  }
  out += "\x1b[";
  out += std::to_string(count);
  out += final;
}

}  // namespace

void appendVtSequences(std::span<const DrawStep> steps, std::string& out) {
  for (const DrawStep& step : steps) {
    switch (step.kind) {
      case DrawStep::Kind::Text:
        out += step.text;
        break;
      case DrawStep::Kind::CarriageReturn:
        out += '\r';
        break;
      case DrawStep::Kind::Backspace:
        // Cast to size_t, a negative count would become a huge length.
        if (step.count > 0) {
          out.append(static_cast<std::size_t>(step.count), '\b');
        }
        break;
      case DrawStep::Kind::NewLine:
        out += '\n';
        break;
      case DrawStep::Kind::CursorUp:
        appendControlSequence(step.count, 'A', out);
        break;
      case DrawStep::Kind::CursorDown:
        appendControlSequence(step.count, 'B', out);
        break;
      case DrawStep::Kind::CursorRight:
        appendControlSequence(step.count, 'C', out);
        break;
      case DrawStep::Kind::EraseBelow:
        // Erases from the cursor to the screen's end, so earlier steps must have placed it.
        out += "\x1b[J";
        break;
    }
  }
}

std::string vtSequencesOf(std::span<const DrawStep> steps) {
  std::string out;
  appendVtSequences(steps, out);
  return out;
}

}  // namespace cuepick
