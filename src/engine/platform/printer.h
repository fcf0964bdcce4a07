// The printer: initialise, send a byte, report not ready. Here the bytes of
// a job are held and handed on at each form feed and at the job's end,
// to the spooler client (raw, through fork and exec, never a shell) or
// written to a device file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

struct PrinterPort {
    virtual ~PrinterPort() = default;
    virtual bool initialise() = 0;
    // false: the printer is not ready; the byte was not taken.
    virtual bool send(uint8_t byte) = 0;
    // The job is over: hand on what is still held. false: not ready.
    virtual bool finish() { return true; }
    // The user gave up: what is still held goes.
    virtual void abandon() {}
};

struct PrinterSettings {
    std::string command = "lp";  // the spooler client, found on PATH
    std::string queue;           // empty: the client's default queue
    std::string device;          // non-empty: write here instead of spooling
};

// ORVEK_LP (the client), ORVEK_LP_QUEUE and ORVEK_PRINTER_DEVICE, over the defaults.
PrinterSettings printer_settings_from_environment();

// Runs the client with "-s -o raw [-d queue]" and the bytes as its input;
// true when it took them (exit status 0). A missing client is false.
bool hand_to_spooler(const PrinterSettings& settings, std::string_view bytes);
// Appends the bytes to an existing device file; false when it cannot.
bool write_to_device(const std::string& path, std::string_view bytes);

struct SystemPrinter : PrinterPort {
    PrinterSettings settings;
    std::string held;  // bytes not yet handed on
    int handed = 0;    // hand-overs that worked

    explicit SystemPrinter(PrinterSettings s = printer_settings_from_environment()) : settings(std::move(s)) {}
    bool initialise() override;
    bool send(uint8_t byte) override;
    bool finish() override;
    void abandon() override { held.clear(); }

  private:
    bool hand_on();
};

}  // namespace orvek
