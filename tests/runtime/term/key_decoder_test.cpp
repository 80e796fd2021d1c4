/*
 * Checks how raw terminal bytes become key codes and mouse events, and how presses are paired into
 * double clicks. decode_input returns the events and the number of bytes it consumed; its second
 * argument says whether the input has ended. While more may come, an unfinished sequence stays
 * unconsumed, and the caller keeps those bytes and adds the next ones. At the end of input
 * everything has to be consumed. ClickTracker works on decoded events and takes the time as an
 * argument, so its tests need no real clock.
 */
#include "runtime/term/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/term/keys.h"

using namespace rt::term;
using namespace std::chrono_literals;

namespace {

// Decodes as if the input had ended, so a lone ESC gives the Esc key instead of waiting for more
// bytes. Only the codes are kept, without mouse positions or the consumed count.
std::vector<int> codes(std::string_view bytes) {
  std::vector<int> out;
  for (const auto& e : decode_input(bytes, true).events) out.push_back(e.code);
  return out;
}

struct Case {
  const char* bytes;
  std::vector<int> keys;
};

TEST(KeyDecoder, TerminalSequencesGiveTheProgramsCodes) {
  // In forms such as ESC[1;5A the second number is the modifier: 2 is Shift, 3 Alt and 5 Ctrl.
  // Shift with an arrow gives the plain arrow code. Some rows write ESC as \033 because a hex
  // escape takes in every hex digit that follows, so \x1bb would be read as one number, while an
  // octal escape ends after three digits.
  const Case cases[] = {
      // plain keys and control bytes
      {"a", {'a'}},
      {"Z9 ", {'Z', '9', ' '}},
      {"\r", {K_ENTER}},
      {"\t", {K_TAB}},
      {"\x7f", {K_BS}},
      {"\x08", {K_CTRL_BS}},
      {"\x1b", {K_ESC}},
      {"\x03", {K_CTRL_C}},
      {"\x14\x15\x16\x18\x19", {K_CTRL_T, K_CTRL_U, K_CTRL_V, K_CTRL_X, K_CTRL_Y}},
      {"\x01\x1a", {K_CTRL_A, K_CTRL_Z}},
      // UTF-8 characters arrive as their 852 bytes
      {"\xc3\xa1\xc5\x91\xc5\xb0", {0xA0, 0x8B, 0xEB}},  // á ő Ű
      {"\xe2\x82\xac", {}},                              // € has no 852 form
      // cursor keys, normal and application mode, with modifiers
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {K_UP, K_DOWN, K_RIGHT, K_LEFT}},
      {"\x1bOA\x1bOD", {K_UP, K_LEFT}},
      {"\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D", {K_CTRL_UP, K_CTRL_DOWN, K_CTRL_RIGHT, K_CTRL_LEFT}},
      {"\x1b[1;3B\x1b[1;3A", {K_ALT_DOWN, K_ALT_UP}},
      {"\x1b[1;2A", {K_UP}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {K_HOME, K_END, K_HOME, K_END, K_HOME, K_END, K_HOME, K_END}},
      {"\x1b[1;5H\x1b[1;5F", {K_CTRL_HOME, K_CTRL_END}},
      {"\x1b[5~\x1b[6~\x1b[5;5~\x1b[6;5~", {K_PGUP, K_PGDN, K_CTRL_PGUP, K_CTRL_PGDN}},
      {"\x1b[2~\x1b[3~\x1b[3;5~", {K_INS, K_DEL, K_CTRL_DEL}},
      {"\x1b[Z", {K_SH_TAB}},
      // rxvt: Shift arrows after CSI, Ctrl arrows after SS3, Ctrl with ^
      {"\x1bOd\x1bOc\x1b[5^", {K_CTRL_LEFT, K_CTRL_RIGHT, K_CTRL_PGUP}},
      // function keys: xterm, VT220, rxvt and Linux console forms
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {K_F1, K_F2, K_F3, K_F4}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_F11, K_F12}},
      {"\x1b[11~\x1b[12~", {K_F1, K_F2}},
      {"\x1b[[A\x1b[[E", {K_F1, K_F5}},
      {"\x1b[1;3P\x1b[1;2P\x1b[1;5P", {K_ALT_F1, K_SH_F1, K_CTRL_F1}},
      {"\x1b[1;2Q\x1b[15;2~\x1b[24;2~", {K_SH_F2, K_SH_F5, K_SH_F12}},
      {"\x1b[21;5~\x1b[23;3~\x1b[24;3~", {K_CTRL_F10, K_ALT_F11, K_ALT_F12}},
      {"\x1bO5P", {K_CTRL_F1}},
      // Alt = ESC prefix
      {"\033b\033B\033x\033t\033e\033w", {K_ALT_B, K_ALT_B, K_ALT_X, K_ALT_T, K_ALT_E, K_ALT_W}},
      {"\0331\0330", {K_ALT_1, K_ALT_0}},
      {"\x1b\r\x1b\x7f", {K_ALT_ENTER, K_ALT_BS}},
      {"\x1b\x1b[B", {K_ALT_DOWN}},
      {"\x1b\x1bOP", {K_ALT_F1}},
      {"\x1b\x1b", {K_ESC, K_ESC}},
      // modified plain keys (modifyOtherKeys and the CSI u form)
      {"\x1b[27;5;9~\x1b[27;2;9~\x1b[27;3;13~", {K_CTRL_TAB, K_SH_TAB, K_ALT_ENTER}},
      {"\x1b[99;5u\x1b[120;3u\x1b[127;5u", {K_CTRL_C, K_ALT_X, K_CTRL_BS}},
      // sequences that are no keys are dropped whole
      {"\x1b[?1;2c"
       "a",
       {'a'}},
      {"\x1b[200~x", {'x'}},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Bytes outside 32 to 126 are shown as decimal numbers, ESC as \x27, so a failure message
    // sends no control sequences to the terminal. The unsigned type keeps bytes above 127 from
    // turning negative where char is signed.
    for (const unsigned char ch : std::string_view(c.bytes))
      shown += ch < 32 || ch > 126 ? "\\x" + std::to_string(ch) + " " : std::string(1, static_cast<char>(ch));
    EXPECT_EQ(codes(c.bytes), c.keys) << shown;
  }
}

struct MouseCase {
  const char* bytes;
  InputEvent event;
};

TEST(KeyDecoder, MouseReports) {
  // Reports give the column before the row and count from 1, so 11;6 becomes row 5, column 10. In
  // the ESC[< form a final M is a press or a move and a final m is a release. The legacy form
  // sends three bytes, each raised by 32: '#' is 35, so button value 3, a release; '%' is 37, so
  // column 5, stored as 4; '&' is 38, so row 6, stored as 5.
  const MouseCase cases[] = {
      {"\x1b[<0;11;6M", mouse_event(K_LBUTTONDOWN, 5, 10, true)},
      {"\x1b[<0;11;6m", mouse_event(K_LBUTTONUP, 5, 10, false)},
      {"\x1b[<2;1;1M", mouse_event(K_RBUTTONDOWN, 0, 0, false)},
      {"\x1b[<2;1;1m", mouse_event(K_RBUTTONUP, 0, 0, false)},
      {"\x1b[<1;3;4M", mouse_event(K_MBUTTONDOWN, 3, 2, false)},
      {"\x1b[<35;100;45M", mouse_event(K_MOUSEMOVE, 44, 99, false)},
      {"\x1b[<32;7;8M", mouse_event(K_MOUSEMOVE, 7, 6, true)},  // dragging with the left button
      {"\x1b[<64;5;5M", mouse_event(K_MWFORWARD, 4, 4, false)},
      {"\x1b[<65;5;5M", mouse_event(K_MWBACKWARD, 4, 4, false)},
      {"\x1b[<16;5;5M", mouse_event(K_LBUTTONDOWN, 4, 4, true)},  // Ctrl held
      {"\x1b[M !!", mouse_event(K_LBUTTONDOWN, 0, 0, true)},      // legacy form
      {"\x1b[M#%&", mouse_event(K_LBUTTONUP, 5, 4, false)},
      {"\x1b[M`++", mouse_event(K_MWFORWARD, 10, 10, false)},
  };
  for (const auto& c : cases) {
    // The input is not marked as ended, so a complete report must be recognised without waiting
    // for another byte.
    const DecodeResult r = decode_input(c.bytes, false);
    // The message starts after the ESC byte, so the rest prints as plain text.
    ASSERT_EQ(r.events.size(), 1u) << c.bytes + 1;
    EXPECT_EQ(r.events[0], c.event) << c.bytes + 1;
    EXPECT_EQ(r.consumed, std::string_view(c.bytes).size());
  }
}

TEST(KeyDecoder, IncompleteSequencesWaitForMoreBytes) {
  const char* partial[] = {"\x1b", "\x1b[", "\x1b[1;5", "\x1b[<0;11;6", "\x1bO", "\xc3", "\x1b\x1b", "\x1b[M !"};
  for (const char* p : partial) {
    // Nothing may be consumed here, because the caller would drop the start of the sequence and
    // read its tail as typed keys. The last entry has two of the three bytes that a legacy mouse
    // report needs.
    const DecodeResult r = decode_input(p, false);
    EXPECT_TRUE(r.events.empty()) << p + 1;
    EXPECT_EQ(r.consumed, 0u) << p + 1;
  }
  const DecodeResult head = decode_input("ab\x1b[1;", false);
  EXPECT_EQ(head.events.size(), 2u);
  // The two letters are taken at once and the four bytes of the unfinished sequence are left for
  // the next call.
  EXPECT_EQ(head.consumed, 2u);
  // Given up at the end of input: a lone ESC is the Esc key, the rest its own keys.
  EXPECT_EQ(codes("\x1b["), (std::vector<int>{'['}));  // Alt-[ has no code of its own
  EXPECT_EQ(codes("\x1bO"), (std::vector<int>{K_ALT_O}));
}

// The terminal backend feeds whatever bytes a read returned: decoding in
// pieces must give what decoding the whole gives.
TEST(KeyDecoder, BytesArrivingOneByOneDecodeTheSame) {
  const std::string all = "a\x1b[1;5A\xc5\x91\x1b[<0;11;6M\x1bOP\x1b[15;2~\033x\x1b[M !!\r";
  std::vector<int> whole = codes(all);
  std::vector<int> pieces;
  std::string pending;
  for (char c : all) {
    pending += c;
    const DecodeResult r = decode_input(pending, false);
    for (const auto& e : r.events) pieces.push_back(e.code);
    // Only the consumed bytes are removed, so an unfinished sequence grows by one byte each round
    // until it decodes.
    pending.erase(0, r.consumed);
  }
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(pieces, whole);
  // Nine events: a, Ctrl-Up, ő, a mouse press, F1, Shift-F5, Alt-X, a legacy mouse press and
  // Enter. The count guards against both ways losing the same event.
  EXPECT_EQ(whole.size(), 9u);
}

TEST(KeyDecoder, AnyBytesAreConsumedAtTheEndOfInput) {
  // The fixed seed makes every run use the same bytes, so a failure can be repeated. Unsigned
  // arithmetic wraps on overflow, which this generator relies on.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The top eight bits are used because the low bits of such a generator repeat after short
    // periods.
    return static_cast<char>(seed >> 24);
  };
  const char* starts[] = {"\x1b[", "\x1b[<", "\x1bO", "\x1b[M", "\x1b\x1b[", "\xe2"};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = starts[round % 6];
    // There are 6 starts and 17 lengths, numbers with no common factor, so the first 102 rounds
    // already pair each start with each length from 0 to 16.
    const int n = round % 17;
    for (int i = 0; i < n; ++i) bytes += next();
    const DecodeResult r = decode_input(bytes, true);
    EXPECT_EQ(r.consumed, bytes.size());
    const DecodeResult partial = decode_input(bytes, false);
    // Before the end of input a tail may be left over, but the count must not exceed the bytes
    // given, or the caller's erase would be wrong.
    EXPECT_LE(partial.consumed, bytes.size());
  }
}

TEST(ClickTracker, SecondPressOnTheSameCellSoonIsADoubleClick) {
  ClickTracker t;
  const auto press = mouse_event(K_LBUTTONDOWN, 3, 4, true);
  EXPECT_EQ(t.track(press, 1000ms).code, K_LBUTTONDOWN);
  EXPECT_EQ(t.track(mouse_event(K_LBUTTONUP, 3, 4, false), 1050ms).code, K_LBUTTONUP);
  // This press comes 200 ms after the first on the same cell; the release in between does not
  // break the pair.
  EXPECT_EQ(t.track(press, 1200ms).code, K_LDBLCLK);
  // Only 100 ms have passed since the double click, but that one used up the pair. The next press
  // comes 700 ms later and is again a single one.
  EXPECT_EQ(t.track(press, 1300ms).code, K_LBUTTONDOWN);                                   // a third press starts over
  EXPECT_EQ(t.track(press, 2000ms).code, K_LBUTTONDOWN);                                   // too late
  EXPECT_EQ(t.track(mouse_event(K_LBUTTONDOWN, 3, 5, true), 2100ms).code, K_LBUTTONDOWN);  // another cell
  const auto right = mouse_event(K_RBUTTONDOWN, 0, 0, false);
  EXPECT_EQ(t.track(right, 3000ms).code, K_RBUTTONDOWN);
  EXPECT_EQ(t.track(right, 3100ms).code, K_RDBLCLK);
}

}  // namespace
