#pragma once
// The one way from a checked request to an installer, for both faces: every
// step works in a private folder beside the output, and the installer appears
// by one rename only when every step has succeeded. On a failure or a cancel
// the previous output is as it was and nothing is left beside it.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "output/Callbacks.h"
#include "pipeline/Preflight.h"
#include "pipeline/Request.h"

namespace tarvelo::pipeline {

enum class Stage { Packing, Writing, PuttingIcon, PuttingVersion, Signing };

// What a face shows while the pipeline runs; every member may be empty.
struct PipelineView {
  std::function<void(Stage, const std::string& detail)> step;  // a step begins; detail: a path, or empty
  std::function<void(int)> percent;                            // how far the step is, 0 to 100
  std::function<void()> stepDone;
  StatusSink status;                            // the assembly's and icon step's progress, as data
  std::function<void()> pump;                   // lets the window handle what is pending
  std::function<bool()> cancelled;              // true: stop at the next chance
};

// The run was stopped by the face; nothing was written.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

// Carries out `request`, whose pre-flight found no problem, taking the
// scanned folder and the signing time from `checked`. Throws StepError (its
// message in the request's language, its exit code tarvelo-cli's) or
// Cancelled; either way nothing is left beside the output.
void RunPipeline(const BuildRequest& request, PreflightResult& checked, const PipelineView& view);

}  // namespace tarvelo::pipeline
