// Runs a command in this console and types into the console at machine
// speed, as a fast typist, a paste or a held key reaches it: key records
// written with WriteConsoleInputW, no pause between them unless asked.
//
// Usage: type_keys.exe SCRIPT COMMAND [ARGUMENT...]
//
// COMMAND runs as a child in the same console; the script starts at once, so
// it usually begins with a wait. type_keys exits with the child's exit
// status once both are done; 125 when the script is wrong or a wait times
// out (the child is then ended), 126 when the command cannot be started.
//
// SCRIPT is the script itself, or @FILE for a UTF-8 file holding it. It is
// a list of steps separated by white space; fields within a step by ':'.
//
//   text:STRING          each character pressed and released: a key-down and
//                        a key-up record carrying it; a character beyond
//                        U+FFFF as two records each way, one per surrogate
//                        half, as Windows delivers a pasted one
//   down:KEY[:CHAR[:STATE[:REPEAT]]]
//   up:KEY[:CHAR[:STATE]]
//   press:KEY[:CHAR[:STATE[:REPEAT]]]
//                        one key-down, key-up, or both, record: KEY is a
//                        virtual key, CHAR the character it carries (none
//                        when empty), STATE the control key state in hex
//                        (0x8 is LEFT_CTRL_PRESSED, 0x2 LEFT_ALT_PRESSED,
//                        0x10 SHIFT_PRESSED), REPEAT the repeat count
//   altnum:DIGITS:CHAR   Alt+numpad: Alt down, each digit down and up on the
//                        numeric keypad with Alt held, then Alt up carrying
//                        CHAR, the character the digits compose
//   sleep:MS             a pause of MS milliseconds
//   wait:STRING          until STRING is on the console's screen (30 s)
//   rawmode              until the console input is in raw mode: no
//                        processed input, line input or echo (30 s)
//   ended:HEX[:OUTHEX]   until the command has ended (30 s); then the console
//                        input's mode must be HEX, and the console output's
//                        OUTHEX when given
//   mode:HEX             sets the console input's mode
//   outmode:HEX          sets the console output's mode; the mode steps that
//                        begin the script are done before COMMAND starts, as
//                        a parent leaves the console to its child
//   file:NAME            creates the empty file NAME: a mark for whoever
//                        drives the test that the steps before it are done
//
// STRING and CHAR take these escapes: \s space, \n Enter (the character 13
// with VK_RETURN), \b Backspace, \e Esc, \t Tab, \c colon, \\ backslash,
// \uHHHH and \UHHHHHHHH a character by its code. KEY is a name (Enter, Esc,
// Back, Tab, Space, Shift, Ctrl, Alt, Up, Down, Left, Right, Home, End,
// Delete, F1 to F12, Numpad0 to Numpad9), a single letter or digit (its own
// key), or a number (0x43).
//
// Example: wait:QUIT text:c1f\nz press:C:\u0003:0x8 wait:Press text:q

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kScriptFailed = 125;
constexpr int kCommandFailed = 126;
constexpr DWORD kWaitMilliseconds = 30000;

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::wstring wideFromUtf8(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

std::vector<std::wstring> split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts(1);
  for (const wchar_t c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::vector<std::wstring> steps(const std::wstring& script) {
  std::vector<std::wstring> found;
  std::wstring step;
  for (const wchar_t c : script + L' ') {
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
      if (!step.empty()) {
        found.push_back(step);
      }
      step.clear();
    } else {
      step += c;
    }
  }
  return found;
}

unsigned long number(const std::wstring& text, int base) {
  wchar_t* end = nullptr;
  const unsigned long value = std::wcstoul(text.c_str(), &end, base);
  if (text.empty() || *end != L'\0') {
    throw ScriptError("not a number: " + utf8FromWide(text));
  }
  return value;
}

// The characters STRING stands for, as code points.
std::u32string unescaped(const std::wstring& text) {
  std::u32string codes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\\') {
      char32_t code = text[i];
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
        code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
      }
      codes += code;
      continue;
    }
    if (++i == text.size()) {
      throw ScriptError("a lone backslash ends " + utf8FromWide(text));
    }
    switch (text[i]) {
      case L's':
        codes += U' ';
        break;
      case L'n':
        codes += U'\r';
        break;
      case L'b':
        codes += U'\b';
        break;
      case L'e':
        codes += U'\x1b';
        break;
      case L't':
        codes += U'\t';
        break;
      case L'c':
        codes += U':';
        break;
      case L'\\':
        codes += U'\\';
        break;
      case L'u':
      case L'U': {
        const std::size_t digits = text[i] == L'u' ? 4 : 8;
        codes += static_cast<char32_t>(number(text.substr(i + 1, digits), 16));
        i += digits;
        break;
      }
      default:
        throw ScriptError("unknown escape in " + utf8FromWide(text));
    }
  }
  return codes;
}

WORD virtualKey(const std::wstring& name) {
  struct Named {
    const wchar_t* name;
    WORD key;
  };
  static constexpr Named kNames[] = {
      {L"Enter", VK_RETURN}, {L"Esc", VK_ESCAPE},  {L"Back", VK_BACK},    {L"Tab", VK_TAB},
      {L"Space", VK_SPACE},  {L"Shift", VK_SHIFT}, {L"Ctrl", VK_CONTROL}, {L"Alt", VK_MENU},
      {L"Up", VK_UP},        {L"Down", VK_DOWN},   {L"Left", VK_LEFT},    {L"Right", VK_RIGHT},
      {L"Home", VK_HOME},    {L"End", VK_END},     {L"Delete", VK_DELETE}};
  for (const Named& named : kNames) {
    if (name == named.name) {
      return named.key;
    }
  }
  if (name.size() > 1 && name[0] == L'F' && iswdigit(name[1])) {
    return static_cast<WORD>(VK_F1 + number(name.substr(1), 10) - 1);
  }
  if (name.rfind(L"Numpad", 0) == 0) {
    return static_cast<WORD>(VK_NUMPAD0 + number(name.substr(6), 10));
  }
  if (name.size() == 1 && iswalnum(name[0])) {
    return static_cast<WORD>(towupper(name[0]));
  }
  return static_cast<WORD>(number(name, 0));
}

// The key a character is typed with, and the Shift it needs.
std::pair<WORD, DWORD> keyFor(char32_t code) {
  switch (code) {
    case U'\r':
      return {VK_RETURN, 0};
    case U'\b':
      return {VK_BACK, 0};
    case U'\x1b':
      return {VK_ESCAPE, 0};
    case U'\t':
      return {VK_TAB, 0};
    case U' ':
      return {VK_SPACE, 0};
    default:
      break;
  }
  if (code < 0x80 && iswalnum(static_cast<wint_t>(code))) {
    return {static_cast<WORD>(towupper(static_cast<wint_t>(code))),
            iswupper(static_cast<wint_t>(code)) ? SHIFT_PRESSED : 0};
  }
  return {VK_PACKET, 0};
}

INPUT_RECORD keyRecord(bool down, WORD key, wchar_t character, DWORD state, WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  event.bKeyDown = down ? TRUE : FALSE;
  event.wRepeatCount = repeat;
  event.wVirtualKeyCode = key;
  event.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return record;
}

std::wstring unitsOf(char32_t code) {
  if (code < 0x10000) {
    return std::wstring(1, static_cast<wchar_t>(code));
  }
  const char32_t offset = code - 0x10000;
  return {static_cast<wchar_t>(0xD800 + (offset >> 10)),
          static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
}

wchar_t characterField(const std::vector<std::wstring>& fields, std::size_t at) {
  if (fields.size() <= at || fields[at].empty()) {
    return 0;
  }
  const std::u32string codes = unescaped(fields[at]);
  if (codes.size() != 1 || codes[0] > 0xFFFF) {
    throw ScriptError("a record carries one UTF-16 unit: " + utf8FromWide(fields[at]));
  }
  return static_cast<wchar_t>(codes[0]);
}

DWORD hexField(const std::vector<std::wstring>& fields, std::size_t at, DWORD otherwise) {
  return fields.size() > at && !fields[at].empty() ? static_cast<DWORD>(number(fields[at], 16))
                                                   : otherwise;
}

void setMode(HANDLE console, DWORD mode) {
  if (SetConsoleMode(console, mode) == FALSE) {
    throw ScriptError("SetConsoleMode failed: error " + std::to_string(GetLastError()));
  }
}

void expectMode(HANDLE console, const char* which, const std::wstring& expected) {
  DWORD mode = 0;
  GetConsoleMode(console, &mode);
  if (mode != static_cast<DWORD>(number(expected, 16))) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%lx", static_cast<unsigned long>(mode));
    throw ScriptError(std::string("the console ") + which + "'s mode is " + shown +
                      " after the command");
  }
}

class Typist {
 public:
  Typist(HANDLE input, HANDLE output, HANDLE child)
      : input_(input), output_(output), child_(child) {}

  void run(const std::wstring& script) {
    for (const std::wstring& step : steps(script)) {
      perform(step);
    }
  }

 private:
  void perform(const std::wstring& step) {
    const std::size_t colon = step.find(L':');
    const std::wstring verb = step.substr(0, colon);
    const std::wstring rest = colon == std::wstring::npos ? L"" : step.substr(colon + 1);
    const std::vector<std::wstring> fields = split(rest, L':');
    if (verb == L"text") {
      for (const char32_t code : unescaped(rest)) {
        const auto [key, state] = keyFor(code);
        for (const bool down : {true, false}) {
          for (const wchar_t unit : unitsOf(code)) {
            write(keyRecord(down, key, unit, state));
          }
        }
      }
    } else if (verb == L"down" || verb == L"up" || verb == L"press") {
      const WORD key = virtualKey(fields.at(0));
      const wchar_t character = characterField(fields, 1);
      const DWORD state = hexField(fields, 2, 0);
      const auto repeat = static_cast<WORD>(hexField(fields, 3, 1));
      if (verb != L"up") {
        write(keyRecord(true, key, character, state, repeat));
      }
      if (verb != L"down") {
        write(keyRecord(false, key, character, state));
      }
    } else if (verb == L"altnum") {
      write(keyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED));
      for (const wchar_t digit : fields.at(0)) {
        const auto key = static_cast<WORD>(VK_NUMPAD0 + (digit - L'0'));
        write(keyRecord(true, key, 0, LEFT_ALT_PRESSED | NUMLOCK_ON));
        write(keyRecord(false, key, 0, LEFT_ALT_PRESSED | NUMLOCK_ON));
      }
      write(keyRecord(false, VK_MENU, characterField(fields, 1), NUMLOCK_ON));
    } else if (verb == L"rawmode") {
      waitForRawMode();
    } else if (verb == L"ended") {
      if (WaitForSingleObject(child_, kWaitMilliseconds) != WAIT_OBJECT_0) {
        throw ScriptError("timed out waiting for the command to end");
      }
      expectMode(input_, "input", fields.at(0));
      if (fields.size() > 1) {
        expectMode(output_, "output", fields[1]);
      }
    } else if (verb == L"mode") {
      setMode(input_, static_cast<DWORD>(number(rest, 16)));
    } else if (verb == L"outmode") {
      setMode(output_, static_cast<DWORD>(number(rest, 16)));
    } else if (verb == L"file") {
      const HANDLE file = CreateFileW(rest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        throw ScriptError("cannot create " + utf8FromWide(rest));
      }
      CloseHandle(file);
    } else if (verb == L"sleep") {
      Sleep(static_cast<DWORD>(number(rest, 10)));
    } else if (verb == L"wait") {
      waitFor(rest);
    } else {
      throw ScriptError("unknown step: " + utf8FromWide(step));
    }
  }

  void write(const INPUT_RECORD& record) {
    DWORD written = 0;
    if (WriteConsoleInputW(input_, &record, 1, &written) == FALSE || written != 1) {
      throw ScriptError("WriteConsoleInputW failed: error " + std::to_string(GetLastError()));
    }
  }

  std::wstring screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) == FALSE) {
      return {};
    }
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    std::wstring text(cells, L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(output_, text.data(), cells, COORD{0, 0}, &got);
    text.resize(got);
    return text;
  }

  void waitFor(const std::wstring& escaped) {
    std::wstring wanted;
    for (const char32_t code : unescaped(escaped)) {
      wanted += unitsOf(code);
    }
    const ULONGLONG deadline = GetTickCount64() + kWaitMilliseconds;
    while (screen().find(wanted) == std::wstring::npos) {
      if (GetTickCount64() > deadline) {
        throw ScriptError("timed out waiting for " + utf8FromWide(wanted));
      }
      if (WaitForSingleObject(child_, 10) == WAIT_OBJECT_0) {
        throw ScriptError("the command ended before " + utf8FromWide(wanted) + " showed");
      }
    }
  }

  void waitForRawMode() {
    constexpr DWORD kConsoleModes = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    const ULONGLONG deadline = GetTickCount64() + kWaitMilliseconds;
    for (DWORD mode = 0; GetConsoleMode(input_, &mode) == FALSE || (mode & kConsoleModes) != 0;) {
      if (GetTickCount64() > deadline) {
        throw ScriptError("timed out waiting for raw mode");
      }
      if (WaitForSingleObject(child_, 1) == WAIT_OBJECT_0) {
        throw ScriptError("the command ended before it set raw mode");
      }
    }
  }

  HANDLE input_;
  HANDLE output_;
  HANDLE child_;
};

// Does the mode steps the script begins with; the rest of the script.
std::wstring setLeadingModes(HANDLE input, HANDLE output, const std::wstring& script) {
  std::wstring rest;
  bool leading = true;
  for (const std::wstring& step : steps(script)) {
    if (leading && step.rfind(L"mode:", 0) == 0) {
      setMode(input, static_cast<DWORD>(number(step.substr(5), 16)));
      continue;
    }
    if (leading && step.rfind(L"outmode:", 0) == 0) {
      setMode(output, static_cast<DWORD>(number(step.substr(8), 16)));
      continue;
    }
    leading = false;
    rest += (rest.empty() ? L"" : L" ") + step;
  }
  return rest;
}

std::wstring scriptFrom(const std::wstring& argument) {
  if (argument.empty() || argument[0] != L'@') {
    return argument;
  }
  FILE* file = _wfopen(argument.c_str() + 1, L"rb");
  if (file == nullptr) {
    throw ScriptError("cannot read " + utf8FromWide(argument.substr(1)));
  }
  std::string utf8;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    utf8.append(buffer, got);
  }
  std::fclose(file);
  return wideFromUtf8(utf8);
}

// One argument quoted so that the child's CommandLineToArgvW gets it back.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: type_keys.exe SCRIPT COMMAND [ARGUMENT...]\n", stderr);
    return kScriptFailed;
  }
  std::wstring commandLine;
  for (int i = 2; i < argc; ++i) {
    commandLine += (i > 2 ? L" " : L"") + quoted(argv[i]);
  }

  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
    std::fputs("type_keys: no console\n", stderr);
    return kScriptFailed;
  }

  std::wstring script;
  try {
    script = setLeadingModes(input, output, scriptFrom(argv[1]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "type_keys: %s\n", error.what());
    return kScriptFailed;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &child) == FALSE) {
    std::fprintf(stderr, "type_keys: cannot start the command: error %lu\n", GetLastError());
    return kCommandFailed;
  }
  CloseHandle(child.hThread);

  try {
    Typist(input, output, child.hProcess).run(script);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "type_keys: %s\n", error.what());
    TerminateProcess(child.hProcess, kScriptFailed);
    WaitForSingleObject(child.hProcess, INFINITE);
    return kScriptFailed;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
