// Included by every screen header: engine code that reaches for one fails
// to compile, since what the engine asks or tells the user goes through
// UserIo (util/user_io.h).
#pragma once

#ifdef ORVEK_ENGINE_BUILD
#error "a screen header included from engine code"
#endif
