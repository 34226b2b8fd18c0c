#pragma once

// The signals a typed key raises at the prompt, and what became of one.

namespace cuepick {

enum class PromptSignal { Interrupt, Quit, Suspend };

// What became of a signal raised from the prompt when the program lives on.
enum class RaiseOutcome {
  Ignored,    // it had no effect: the line typed so far is dropped
  Continued,  // the program was stopped and has been continued
};

}  // namespace cuepick
