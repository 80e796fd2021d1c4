/*
 * Builds the one in-memory record that the expression tests read and wraps the steps they repeat.
 * Tests take a fresh resolver from sample_record, add their own variables or fields to it, and
 * hand it to eval, which compiles a text over it and runs it at once. error_of turns a thrown
 * RuntimeError into an Error that can be compared, so errors from compiling and from running are
 * checked the same way.
 */
#include "expr_fixture.h"

#include "runtime/core/literal.h"

namespace rt::expr::testing {

using namespace core::literals;

MapResolver sample_record() {
  MapResolver r;
  r.define("naplo", c("E01", 3));
  r.define("tazon", c("0000012345", 10));
  r.define("kelte", c("20240315", 8));
  r.define("konyveles", c("20240331", 8));
  r.define("konyvtipus", c("1", 1));
  r.define("fizhat", c("20240415", 8));
  r.define("teljdat", c("20240310", 8));
  r.define("sorszam", n(42));
  r.define("hivszam", c("sz-2024/07", 20));
  r.define("bizszam", c("ab123", 15));
  r.define("kod", c("5811", 8));
  r.define("nev", c("kovács"_852, 30));
  r.define("dnem", c("EUR", 3));
  r.define("arftazon", c("", 10));
  r.define("fokonyv", c("", 8));
  r.define("ev", c("2024", 4));
  r.define("jel", n(1));
  r.define("nyomtatv", c("2465", 6));
  r.define("sorrend", n(7));
  r.define("afasor", c("01", 3));
  r.define("afakulcs", c("27", 2));
  r.define("rtfkod", n(3));
  r.define("formkod", n(12));
  r.define("tabla", c("ab", 10));
  r.define("soraz", c("0001", 4));
  r.define("sorsz", n(15));
  r.define("sor", n(2));
  r.define("azon", n(9));
  r.define("forma", c("K", 1));
  r.define("tipus", c("V", 1));
  r.define("datum", c("20240102", 8));
  r.define("oa", c("x1", 6));
  r.define("anal_fej", "v_sz", c("E", 1));
  r.set_recno(17);
  return r;
}

// Only RuntimeError is caught. An exception of another type passes through and fails the test that
// made the call.
core::Error error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const core::RuntimeError& e) {
    return e.error();
  }
  return {};
}

core::Value eval(const std::string& text, Resolver& r, Settings s) {
  return Expression::compile(text, r).evaluate(r, s);
}

}  // namespace rt::expr::testing
