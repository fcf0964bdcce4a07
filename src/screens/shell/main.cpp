/*
 * Turns the arguments into one of two runs: a batch run that works on two text sinks and returns
 * its result as the exit status, or a screen run on an opened device. The environment settings are
 * read before that choice because both runs use them.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "shell/program.h"
#include "ui/device/device.h"
#include "ui/screen.h"
#include "util/settings.h"

int main(int argc, char** argv) {
    // The first argument, the program's own name, is left out; with argc 0 the range is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // ORVEK's own settings, read once; each line it cannot use is said once,
    // before any screen is drawn.
    std::vector<std::string> problems;
    const orvek::Settings settings = orvek::settings_from_environment(problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "orvek: %s\n", problem.c_str());
    // Options starting with "--" run without a terminal.
    if (orvek::wants_batch(args)) {
        orvek::TextSink out = orvek::file_sink(stdout), err = orvek::file_sink(stderr, stdout);
        orvek::BatchOptions options = orvek::parse_batch_args(args);
        options.ends_program = true;
        options.exact_cents = settings.exact_cents;
        return orvek::run_batch(options, out, err);
    }
    std::string error;
    std::unique_ptr<orvek::Device> device = orvek::open_device(error);
    if (!device) {
        std::fprintf(stderr, "orvek: %s\n", error.c_str());
        return 2;
    }
    // The App gets a raw pointer to the device, so the device is declared first and outlives it.
    auto app = std::make_unique<orvek::App>();
    app->state.settings = settings;
    app->ui.device = device.get();
    app->ui.screen.monochrome_only = orvek::no_color_requested(std::getenv("NO_COLOR"));
    orvek::parse_command_line(args, app->state);
    orvek::run_program(*app);
    orvek::exit_program(*app);
}
