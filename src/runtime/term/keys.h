// The key and mouse codes that every input routine compares against: one table
// for the keyboard, the mouse events and the event mask, and their names.
#pragma once

#include <string>

namespace rt::term {

// ---- Cursor and editing keys -------------------------------------------------
inline constexpr int K_UP = 5;
inline constexpr int K_DOWN = 24;
inline constexpr int K_LEFT = 19;
inline constexpr int K_RIGHT = 4;
inline constexpr int K_HOME = 1;
inline constexpr int K_END = 6;
inline constexpr int K_PGUP = 18;
inline constexpr int K_PGDN = 3;
inline constexpr int K_CTRL_LEFT = 26;
inline constexpr int K_CTRL_RIGHT = 2;
inline constexpr int K_CTRL_HOME = 29;
inline constexpr int K_CTRL_END = 23;
inline constexpr int K_CTRL_PGUP = 31;
inline constexpr int K_CTRL_PGDN = 30;
inline constexpr int K_CTRL_UP = 397;
inline constexpr int K_CTRL_DOWN = 401;
inline constexpr int K_ALT_HOME = 407;
inline constexpr int K_ALT_UP = 408;
inline constexpr int K_ALT_PGUP = 409;
inline constexpr int K_ALT_LEFT = 411;
inline constexpr int K_ALT_RIGHT = 413;
inline constexpr int K_ALT_END = 415;
inline constexpr int K_ALT_DOWN = 416;
inline constexpr int K_ALT_PGDN = 417;

inline constexpr int K_ENTER = 13;
inline constexpr int K_RETURN = 13;
inline constexpr int K_ESC = 27;
inline constexpr int K_TAB = 9;
inline constexpr int K_SH_TAB = 271;
inline constexpr int K_CTRL_TAB = 404;
inline constexpr int K_BS = 8;
inline constexpr int K_CTRL_BS = 127;
inline constexpr int K_ALT_BS = 270;
inline constexpr int K_INS = 22;
inline constexpr int K_DEL = 7;
inline constexpr int K_CTRL_INS = 402;
inline constexpr int K_CTRL_DEL = 403;
inline constexpr int K_ALT_INS = 418;
inline constexpr int K_ALT_DEL = 419;
inline constexpr int K_ALT_ENTER = 284;
inline constexpr int K_ALT_ESC = 257;
inline constexpr int K_SPACE = 32;

// ---- Function keys -----------------------------------------------------------
// F1 is 28; F2..F10 are -1..-9; Shift, Ctrl and Alt shift that range by 10, 20
// and 30; F11 and F12 sit at -40/-41 with their variants after them.
inline constexpr int K_F1 = 28;
inline constexpr int K_F2 = -1;
inline constexpr int K_F3 = -2;
inline constexpr int K_F4 = -3;
inline constexpr int K_F5 = -4;
inline constexpr int K_F6 = -5;
inline constexpr int K_F7 = -6;
inline constexpr int K_F8 = -7;
inline constexpr int K_F9 = -8;
inline constexpr int K_F10 = -9;
inline constexpr int K_F11 = -40;
inline constexpr int K_F12 = -41;
inline constexpr int K_SH_F1 = -10;
inline constexpr int K_SH_F2 = -11;
inline constexpr int K_SH_F3 = -12;
inline constexpr int K_SH_F4 = -13;
inline constexpr int K_SH_F5 = -14;
inline constexpr int K_SH_F6 = -15;
inline constexpr int K_SH_F7 = -16;
inline constexpr int K_SH_F8 = -17;
inline constexpr int K_SH_F9 = -18;
inline constexpr int K_SH_F10 = -19;
inline constexpr int K_SH_F11 = -42;
inline constexpr int K_SH_F12 = -43;
inline constexpr int K_CTRL_F1 = -20;
inline constexpr int K_CTRL_F2 = -21;
inline constexpr int K_CTRL_F3 = -22;
inline constexpr int K_CTRL_F4 = -23;
inline constexpr int K_CTRL_F5 = -24;
inline constexpr int K_CTRL_F6 = -25;
inline constexpr int K_CTRL_F7 = -26;
inline constexpr int K_CTRL_F8 = -27;
inline constexpr int K_CTRL_F9 = -28;
inline constexpr int K_CTRL_F10 = -29;
inline constexpr int K_CTRL_F11 = -44;
inline constexpr int K_CTRL_F12 = -45;
inline constexpr int K_ALT_F1 = -30;
inline constexpr int K_ALT_F2 = -31;
inline constexpr int K_ALT_F3 = -32;
inline constexpr int K_ALT_F4 = -33;
inline constexpr int K_ALT_F5 = -34;
inline constexpr int K_ALT_F6 = -35;
inline constexpr int K_ALT_F7 = -36;
inline constexpr int K_ALT_F8 = -37;
inline constexpr int K_ALT_F9 = -38;
inline constexpr int K_ALT_F10 = -39;
inline constexpr int K_ALT_F11 = -46;
inline constexpr int K_ALT_F12 = -47;

//! The code of F<n> (1..12) with the modifiers given; 0 for another n.
int function_key(int n, bool shift = false, bool ctrl = false, bool alt = false);

// ---- Ctrl + letter: 512 + the letter's number (A = 1) ------------------------
// Ctrl-H, Ctrl-I, Ctrl-M and Ctrl-[ are Backspace, Tab, Enter and Esc on a
// terminal and arrive as those keys.
inline constexpr int K_CTRL_A = 513;
inline constexpr int K_CTRL_B = 514;
inline constexpr int K_CTRL_C = 515;
inline constexpr int K_CTRL_D = 516;
inline constexpr int K_CTRL_E = 517;
inline constexpr int K_CTRL_F = 518;
inline constexpr int K_CTRL_G = 519;
inline constexpr int K_CTRL_H = 520;
inline constexpr int K_CTRL_I = 521;
inline constexpr int K_CTRL_J = 522;
inline constexpr int K_CTRL_K = 523;
inline constexpr int K_CTRL_L = 524;
inline constexpr int K_CTRL_M = 525;
inline constexpr int K_CTRL_N = 526;
inline constexpr int K_CTRL_O = 527;
inline constexpr int K_CTRL_P = 528;
inline constexpr int K_CTRL_Q = 529;
inline constexpr int K_CTRL_R = 530;
inline constexpr int K_CTRL_S = 531;
inline constexpr int K_CTRL_T = 532;
inline constexpr int K_CTRL_U = 533;
inline constexpr int K_CTRL_V = 534;
inline constexpr int K_CTRL_W = 535;
inline constexpr int K_CTRL_X = 536;
inline constexpr int K_CTRL_Y = 537;
inline constexpr int K_CTRL_Z = 538;

//! Ctrl + letter ('a'..'z' or 'A'..'Z'); 0 for anything else.
int ctrl_key(char letter);

// ---- Alt + letter and Alt + digit --------------------------------------------
// The codes follow the keyboard rows: qwertyuiop 272..281, asdfghjkl 286..294,
// zxcvbnm 300..306, digits 1234567890 376..385.
inline constexpr int K_ALT_Q = 272;
inline constexpr int K_ALT_W = 273;
inline constexpr int K_ALT_E = 274;
inline constexpr int K_ALT_R = 275;
inline constexpr int K_ALT_T = 276;
inline constexpr int K_ALT_Y = 277;
inline constexpr int K_ALT_U = 278;
inline constexpr int K_ALT_I = 279;
inline constexpr int K_ALT_O = 280;
inline constexpr int K_ALT_P = 281;
inline constexpr int K_ALT_A = 286;
inline constexpr int K_ALT_S = 287;
inline constexpr int K_ALT_D = 288;
inline constexpr int K_ALT_F = 289;
inline constexpr int K_ALT_G = 290;
inline constexpr int K_ALT_H = 291;
inline constexpr int K_ALT_J = 292;
inline constexpr int K_ALT_K = 293;
inline constexpr int K_ALT_L = 294;
inline constexpr int K_ALT_Z = 300;
inline constexpr int K_ALT_X = 301;
inline constexpr int K_ALT_C = 302;
inline constexpr int K_ALT_V = 303;
inline constexpr int K_ALT_B = 304;
inline constexpr int K_ALT_N = 305;
inline constexpr int K_ALT_M = 306;
inline constexpr int K_ALT_1 = 376;
inline constexpr int K_ALT_2 = 377;
inline constexpr int K_ALT_3 = 378;
inline constexpr int K_ALT_4 = 379;
inline constexpr int K_ALT_5 = 380;
inline constexpr int K_ALT_6 = 381;
inline constexpr int K_ALT_7 = 382;
inline constexpr int K_ALT_8 = 383;
inline constexpr int K_ALT_9 = 384;
inline constexpr int K_ALT_0 = 385;

//! Alt + letter or digit (either case); 0 for anything else.
int alt_key(char c);

// ---- Mouse events --------------------------------------------------------------
// A move is 1001 whatever buttons are held; the left button's state is read
// beside the code (Input::left_down). 1011..1013 are not used.
inline constexpr int K_MOUSEMOVE = 1001;
inline constexpr int K_LBUTTONDOWN = 1002;
inline constexpr int K_LBUTTONUP = 1003;
inline constexpr int K_RBUTTONDOWN = 1004;
inline constexpr int K_RBUTTONUP = 1005;
inline constexpr int K_LDBLCLK = 1006;
inline constexpr int K_RDBLCLK = 1007;
inline constexpr int K_MBUTTONDOWN = 1008;
inline constexpr int K_MBUTTONUP = 1009;
inline constexpr int K_MDBLCLK = 1010;
inline constexpr int K_MWFORWARD = 1014;   //!< wheel up
inline constexpr int K_MWBACKWARD = 1015;  //!< wheel down

inline constexpr bool is_mouse_key(int code) { return code >= K_MOUSEMOVE && code <= K_MWBACKWARD; }

// ---- Event mask: which kinds of input Input::inkey delivers ----------------------
inline constexpr int kEventMove = 1;
inline constexpr int kEventLeftDown = 2;  //!< left press and double click
inline constexpr int kEventLeftUp = 4;
inline constexpr int kEventRightDown = 8;  //!< right press and double click
inline constexpr int kEventRightUp = 16;
inline constexpr int kEventMiddle = 32;
inline constexpr int kEventWheel = 64;
inline constexpr int kEventKeyboard = 128;
inline constexpr int kEventAll = 255;

//! The mask bit that lets a code through (kEventKeyboard for every non-mouse code).
int event_kind(int code);

//! A readable name of a code: "Up", "Ctrl-PgDn", "F12", "Alt-X", "Ctrl-C",
//! "'a' (97)", "LeftPress" ..., "code 12345" for an unknown one.
std::string key_name(int code);

}  // namespace rt::term
