/*
 * Checks a table of named values whose bindings last as long as the scope object that made them.
 * Scopes nest on one table, so a lookup meets the innermost binding of a name first and falls back
 * to the outer ones, whatever the letter case. A binding either owns its value or refers to a
 * variable of the caller, and writing by name goes through to whichever it is. A name that is not
 * bound raises an error on reading and writing alike.
 */
#include "runtime/core/names.h"

#include <gtest/gtest.h>

#include "runtime/core/error.h"
#include "runtime/core/literal.h"

using namespace rt::core;

namespace {

TEST(Names, InnerScopesShadowAndEndingRestores) {
  NameTable table;
  {
    NameScope outer(table);
    outer.bind("CEGEK", Value("outer"));
    outer.bind("kodbe_vsz", Value::number(1));
    EXPECT_EQ(table.get("cegek").as_text(), "outer");
    {
      NameScope inner(table);
      inner.bind("Cegek", Value("inner"));
      EXPECT_EQ(table.get("CEGEK").as_text(), "inner");
      EXPECT_EQ(table.get("KODBE_VSZ").as_number(), 1);  // outer names stay visible

      table.set("cegek", Value("changed"));  // writes the innermost binding
      table.set("KODBE_VSZ", Value::number(2));
      EXPECT_EQ(table.get("CEGEK").as_text(), "changed");
      // The size counts bindings, not distinct names: CEGEK twice and KODBE_VSZ once make 3.
      EXPECT_EQ(table.size(), 3u);
    }
    EXPECT_EQ(table.get("CEGEK").as_text(), "outer");
    EXPECT_EQ(table.get("KODBE_VSZ").as_number(), 2);
  }
  EXPECT_FALSE(table.has("CEGEK"));
  EXPECT_EQ(table.size(), 0u);
}

TEST(Names, ReferenceBindingsReachTheCallersVariable) {
  NameTable table;
  Value mine = Value::number(10);
  {
    NameScope scope(table);
    scope.bind_ref("MUN1", mine);
    table.set("mun1", Value("by name"));
    mine = Value::number(11);
    EXPECT_EQ(table.get("MUN1").as_number(), 11);
  }
  EXPECT_EQ(mine.as_number(), 11);
  {
    NameScope scope(table);
    scope.bind_ref("MUN1", mine);
    table.set("MUN1", Value("by name"));
  }
  EXPECT_EQ(mine.as_text(), "by name");
}

TEST(Names, UnknownNamesAreNoVarErrors) {
  NameTable table;
  try {
    // Writing never creates a binding, so without a throw here FAIL() ends the test.
    table.set("_LEVDAT", Value());
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::no_var);
    EXPECT_EQ(e.error().operation, "_LEVDAT");
  }
  EXPECT_THROW((void)table.get("_LEVDAT"), RuntimeError);
  EXPECT_EQ(table.find("_LEVDAT"), nullptr);
}

TEST(Names, NamesIgnoreCaseOfHungarianLetters) {
  NameTable table;
  NameScope scope(table);
  Value& slot = scope.bind("ÉVZÁRÓ"_852, Value(true));
  for (int i = 0; i < 100; ++i) scope.bind("V" + std::to_string(i), Value::number(i));  // owned values keep their place
  EXPECT_TRUE(table.get("évzáró"_852).as_bool());
  slot = Value(false);
  EXPECT_FALSE(table.get("ÉvZáRó"_852).as_bool());
  EXPECT_EQ(table.get("v99").as_number(), 99);
}

TEST(Names, TheProgramTableIsTheDefault) {
  {
    // With no table given, the scope binds into the one named_values() returns.
    NameScope scope;
    scope.bind("_FORDULONAP", Value::number(15));
    EXPECT_EQ(named_values().get("_fordulonap").as_number(), 15);
  }
  EXPECT_FALSE(named_values().has("_FORDULONAP"));
}

}  // namespace
