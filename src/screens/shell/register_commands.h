// The main-menu bodies of the register screens (category, account and
// budget editors) and the paste lists behind Ctrl-L, over the program's state.
#pragma once

namespace orvek {

struct App;

// Fills the menu bodies of app.commands and installs the paste-list hook on
// app.ui. app must outlive them.
void wire_register_screens(App& app);

}  // namespace orvek
