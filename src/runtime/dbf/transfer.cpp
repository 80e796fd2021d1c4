/*
 * Moves table layouts and records from one table to another. A layout is either handed straight to
 * a new table or spelled out as a table with one row per field, which the reader here turns back
 * into a Structure. Records are appended through decoded values matched by field name and type, so
 * the two layouts may differ. The last part walks a whole file in a temporary work area, reading
 * each record and each memo so that damage shows up as an exception, and hands chosen records to a
 * callback.
 */
#include "runtime/dbf/transfer.h"

#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/fields.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"

namespace rt::dbf {

using rt::core::Value;

void copy_structure(const Table& source, const std::filesystem::path& target) {
  Table::create(target, source.structure());
}

void write_structure_table(const Structure& s, const std::filesystem::path& target, bool lower_names) {
  // The put() calls below address these columns by position, 0 to 3, so the order here must match
  // them.
  const Structure layout({{"FIELD_NAME", 'C', 10}, {"FIELD_TYPE", 'C', 1}, {"FIELD_LEN", 'N', 5},
                          {"FIELD_DEC", 'N', 3}});
  Table::create(target, layout);
  WorkArea area(1, "STRUCT", Table::open(target, {OpenMode::exclusive}));
  for (const Field& f : s.fields()) {
    area.append_blank();
    area.put(0, Value(lower_names ? rt::core::lower(f.name) : f.name));
    area.put(1, Value(std::string(1, f.type)));
    area.put(2, Value::number(f.width));
    area.put(3, Value::number(f.decimals));
  }
  area.commit();
}

Structure read_structure_table(const std::filesystem::path& source) {
  WorkArea area(1, "STRUCT", Table::open(source, {OpenMode::shared, true}));
  // Columns are found by name, so their order and any extra ones do not matter.
  const int name = area.field_pos("FIELD_NAME"), type = area.field_pos("FIELD_TYPE");
  const int len = area.field_pos("FIELD_LEN"), dec = area.field_pos("FIELD_DEC");
  if (name < 0 || type < 0 || len < 0 || dec < 0)
    fail(rt::core::ErrorCode::argument, "Not a structure table", area.table().filename());
  std::vector<Field> fields;
  for (area.go_top(); !area.eof(); area.skip()) {
    Field f;
    f.name = rt::core::upper(rt::core::alltrim(area.get(name).as_text()));
    const std::string t = rt::core::upper(rt::core::alltrim(area.get(type).as_text()));
    // A blank type becomes a space, as t[0] of an empty string would give a null character.
    f.type = t.empty() ? ' ' : t[0];
    const double width = area.get(len).as_number(), decimals = area.get(dec).as_number();
    // Checked before the casts, since converting a double outside the target type's range is
    // undefined; a fraction is cut, so 10.7 gives 10.
    if (width < 0 || width > 65535 || decimals < 0 || decimals > 255)
      fail(rt::core::ErrorCode::argument, "Invalid field " + f.name, area.table().filename());
    f.width = static_cast<std::uint32_t>(width);
    f.decimals = static_cast<std::uint8_t>(decimals);
    fields.push_back(std::move(f));
  }
  return Structure(std::move(fields));
}

std::uint32_t append_from(WorkArea& target, Table& source) {
  struct Pair {
    int from, to;
  };
  std::vector<Pair> pairs;
  const Structure& ts = target.structure();
  for (std::size_t i = 0; i < source.structure().size(); ++i) {
    const Field& f = source.structure().field(i);
    const int to = ts.position(f.name);
    // A shared name is not enough: AGE as N in the source and C in the target makes no pair and is
    // not copied.
    if (to >= 0 && ts.field(static_cast<std::size_t>(to)).type == f.type) pairs.push_back({static_cast<int>(i), to});
  }
  std::string image;
  std::uint32_t appended = 0;
  // Taken once, so the loop ends even if records are being appended to the source meanwhile.
  const std::uint32_t count = source.refresh_count();
  for (std::uint32_t r = 1; r <= count; ++r) {
    source.read_record(r, image);
    if (image[0] == format::kDeletedFlag) continue;
    std::vector<std::pair<int, Value>> values;
    for (const Pair& p : pairs) {
      const Field& f = source.structure().field(static_cast<std::size_t>(p.from));
      const std::string_view bytes = std::string_view(image).substr(f.offset, f.width);
      // A memo field's bytes only refer to the source's memo file, so the text itself is fetched.
      values.emplace_back(p.to, f.type == 'M' ? Value(source.read_memo(bytes)) : decode_field(f, bytes));
    }
    target.append_record(values);  // one write of the whole record
    // An append in a shared open keeps its record lock, so without this locks would pile up.
    target.unlock();
    ++appended;
  }
  return appended;
}

Structure read_through(const std::filesystem::path& file, std::string_view alias, const OpenOptions& options,
                       const std::function<void(WorkArea&)>& visit) {
  return read_through(file, alias, options, RecordWanted(), visit);
}

// A record that `wanted` refuses is kept from `visit`, but its memos are still read.
Structure read_through(const std::filesystem::path& file, std::string_view alias, const OpenOptions& options,
                       const RecordWanted& wanted, const std::function<void(WorkArea&)>& visit) {
  Workspace& ws = workspace();
  // Noted before the selection changes; Close restores it on return or exception.
  const int previous = ws.current_number();
  ws.select(0);
  WorkArea& area = ws.open(file, alias, options, IndexOptions{false, false});
  struct Close {
    Workspace& ws;
    int number, previous;
    ~Close() {
      ws.close(number);
      ws.select(previous);
    }
  } close{ws, ws.current_number(), previous};
  // What can fail is the record's read (go_to) and a memo's: every other field is decoded from
  // the record's bytes, which gives a value for any bytes (decode_field), so decoding it would
  // prove nothing and cost most of the pass (four fifths of a voucher's 400,000 records).
  std::vector<int> memos;
  for (std::size_t i = 0; i < area.structure().size(); ++i)
    if (area.structure().field(i).type == 'M') memos.push_back(static_cast<int>(i));
  const std::uint32_t count = area.table().record_count();
  std::string image;
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    // The table's own read of a record turned down is the whole of its reading (it throws where
    // go_to would); standing on it costs as much again.
    bool take = true;
    if (wanted) {
      area.table().read_record(recno, image);
      take = wanted(area.structure(), image);
      if (!take && memos.empty()) continue;
    }
    area.go_to(recno);
    // The value is dropped: the read matters because it throws on a bad memo.
    for (const int i : memos) (void)area.get(i);
    if (take && visit) visit(area);
  }
  return area.structure();
}

}  // namespace rt::dbf
