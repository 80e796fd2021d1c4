// Packing by way of a copy (pack_copy.h).
#include "runtime/dbf/pack_copy.h"

#include <cerrno>
#include <string>

#include "runtime/core/files.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"

namespace rt::dbf {

namespace fs = rt::core::fs;

namespace {

constexpr const char* kExtensions[] = {".dbf", ".fpt", ".cdx"};

std::filesystem::path with_extension(const std::filesystem::path& stem, const char* ext) {
  return stem.parent_path() / (stem.filename().string() + ext);
}

//! Packs the copy at `dbf` in an area of its own; the caller's selection is kept.
void pack_in_place(const std::filesystem::path& dbf) {
  Workspace& ws = workspace();
  const int selected = ws.current_number();
  ws.select(0);
  WorkArea& area = ws.open(dbf, "PACK_COPY", OpenOptions{OpenMode::exclusive});
  try {
    area.table().pack();
  } catch (...) {
    ws.close(area.number());
    ws.select(selected);
    throw;
  }
  ws.close(area.number());
  ws.select(selected);
}

}  // namespace

void pack_by_copy(const std::filesystem::path& dbf) {
  const std::filesystem::path table = fs::resolve(dbf);
  if (!fs::file_exists(table)) return;
  const std::filesystem::path stem = table.parent_path() / table.stem();
  const std::filesystem::path work = table.parent_path() / kPackFolder;
  const std::filesystem::path copy = work / table.stem();
  fs::remove_tree(work);
  if (!fs::make_dir(work)) fail(rt::core::ErrorCode::create, "Cannot make the packing folder", work.string(), errno, "pack");
  for (const char* ext : kExtensions) {
    const std::filesystem::path from = fs::resolve(with_extension(stem, ext));
    if (fs::file_exists(from) && !fs::copy_file(from, with_extension(copy, ext)))
      fail(rt::core::ErrorCode::write, "Cannot copy for packing", from.string(), errno, "pack");
  }
  pack_in_place(with_extension(copy, ".dbf"));
  // Rule 1: the old index goes before the packed table arrives, so no table ever stands
  // beside an index of the other record numbering.
  fs::remove_file(fs::resolve(with_extension(stem, ".cdx")));
  for (const char* ext : kExtensions) {
    const std::filesystem::path from = with_extension(copy, ext);
    if (!fs::file_exists(from)) continue;
    const std::filesystem::path to = fs::resolve(with_extension(stem, ext));
    if (!fs::rename(from, to))
      fail(rt::core::ErrorCode::write, "Cannot move the packed table in place", to.string(), errno, "pack");
  }
  fs::remove_tree(work);
}

}  // namespace rt::dbf
