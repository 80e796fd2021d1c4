// Expressions over work areas: bare field names of the home area, alias->field of others,
// DELETED() and RECNO(), and names that are no field falling through to variables.
#include "runtime/dbf/binding.h"

#include <gtest/gtest.h>

#include "runtime/core/error.h"
#include "runtime/expr/expression.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using rt::expr::Expression;
using testing::TempDir;

TEST(Binding, FieldsOfTheCurrentAndOtherAreas) {
  TempDir dir;
  Table::create(dir / "szamla.dbf", Structure({{"TORLES", 'C', 1}, {"OSSZEG", 'N', 10, 2}, {"TAZON", 'C', 6}}));
  Table::create(dir / "tetel.dbf", Structure({{"TAZON", 'C', 6}, {"NOTESZ", 'M', 10}}));
  Workspace ws;
  WorkArea& tetel = ws.open(dir / "tetel.dbf");
  tetel.append_blank();
  tetel.put("TAZON", Value("T1"));
  tetel.put("NOTESZ", Value("jegyzet"));
  tetel.unlock();
  WorkArea& szamla = ws.open(dir / "szamla.dbf");
  for (int i = 1; i <= 3; ++i) {
    szamla.append_blank();
    szamla.put("OSSZEG", Value::number(i * 10.5, 2));
    szamla.put("TORLES", Value(i == 2 ? "*" : " "));
    szamla.unlock();
  }
  AreaResolver resolver(ws);
  auto filter = Expression::compile("empty(szamla->torles) .and. osszeg > 20", resolver);
  auto across = Expression::compile("trim(tetel->tazon) + tetel->notesz", resolver);
  auto numbers = Expression::compile("osszeg * 2", resolver);
  auto where = Expression::compile("recno()", resolver);
  std::vector<bool> kept;
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) kept.push_back(filter.evaluate_logical(resolver));
  EXPECT_EQ(kept, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(across.evaluate(resolver).as_text(), "T1jegyzet");
  szamla.go_to(2);
  EXPECT_DOUBLE_EQ(numbers.evaluate(resolver).as_number(), 42);
  EXPECT_DOUBLE_EQ(where.evaluate(resolver).as_number(), 2);
  // Bare names stay bound to the area that was current when compiling.
  ws.select("tetel");
  EXPECT_DOUBLE_EQ(numbers.evaluate(resolver).as_number(), 42);
  EXPECT_THROW(Expression::compile("nincs_ilyen_mezo", resolver), rt::core::RuntimeError);
  EXPECT_THROW(Expression::compile("szamla->nincs", resolver), rt::core::RuntimeError);
}

TEST(Binding, AHomeAreaAnswersForDeletedAndRecno) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"K", 'C', 2}}));
  Workspace ws;
  WorkArea& t = ws.open(dir / "t.dbf", "T", {OpenMode::exclusive});
  t.append_blank();
  t.append_blank();
  t.delete_record();
  t.commit();
  ws.select(0);  // an empty area is current while the filter runs
  AreaResolver resolver(ws, t.number());
  auto del = Expression::compile("deleted()", resolver);
  set_deleted_hidden(false);
  t.go_top();
  EXPECT_FALSE(del.evaluate_logical(resolver));
  t.skip();
  EXPECT_TRUE(del.evaluate_logical(resolver));
  set_deleted_hidden(true);
}

}  // namespace
}  // namespace rt::dbf
