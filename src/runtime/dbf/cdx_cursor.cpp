// A position in one tag of a .cdx file: top, bottom, skip, seek and scopes, found
// again by (key, record number) whenever the file changed under it (cdx_file.cpp, note 2).
#include "runtime/dbf/cdx_file.h"

#include <optional>

#include "runtime/core/error.h"
#include "runtime/dbf/cdx_format.h"
#include "runtime/dbf/cdx_node.h"
#include "runtime/dbf/key_weigh.h"

namespace rt::dbf {

//! A leaf and an index in it; index == size() is the end of the tag.
struct CdxCursor::Place {
  CdxFile::NodePtr leaf;
  std::size_t index = 0;
  bool at_end() const { return index >= leaf->size(); }
};

CdxCursor::CdxCursor(CdxFile& file, std::string tag) : file_(file), tag_(std::move(tag)) {}

std::uint32_t CdxCursor::recno_ahead(std::size_t ahead) const {
  return leaf_ && !eof_ && index_ + ahead < leaf_->size() ? leaf_->recnos[index_ + ahead] : 0;
}

std::optional<std::string_view> CdxCursor::key_after(std::uint32_t recno) {
  if (!stands_on(recno)) return std::nullopt;
  if (index_ + 1 < leaf_->size()) return leaf_->key(index_ + 1);
  return file_.retrying([&]() -> std::optional<std::string_view> {
    Place p{leaf_, index_};
    if (!next(p)) return std::nullopt;
    ahead_ = p.leaf;  // the view's page, held until the next call
    return ahead_->key(p.index);
  });
}

void CdxCursor::set_scope(std::optional<std::string> top, std::optional<std::string> bottom) {
  top_ = std::move(top);
  bottom_ = std::move(bottom);
}

bool CdxCursor::visible(std::string_view key) const {
  if (!top_ && !bottom_) return true;
  const KeyOrder order = file_.tag_tree(tag_).order;
  if (top_ && order.compare_prefix(key, *top_) < 0) return false;
  return !bottom_ || order.compare_prefix(key, *bottom_) <= 0;
}

void CdxCursor::set_eof() {
  eof_ = true;
  leaf_.reset();
  key_.clear();
  recno_ = 0;
  exact_ = true;
}

void CdxCursor::set_entry(const CdxFile::NodePtr& leaf, std::size_t index) {
  leaf_ = leaf;
  index_ = index;
  key_.assign(leaf->key(index));
  recno_ = leaf->recnos[index];
  eof_ = false;
  exact_ = true;
  seen_ = file_.counter_;
}

CdxCursor::Place CdxCursor::lower_bound(const CdxFile::Before& before) {
  const auto path = file_.descend(file_.tag_tree(tag_), before, true);
  return {path.back().node, path.back().index};
}

// Moving to a sibling checks the link back and the order across the two leaves (note 4).
bool CdxCursor::next(Place& p) {
  if (p.index + 1 < p.leaf->size()) {
    ++p.index;
    return true;
  }
  if (p.at_end() || p.leaf->right == cdx::kNone) {
    p.index = p.leaf->size();
    return false;
  }
  const CdxFile::Tree tree = file_.tag_tree(tag_);
  CdxFile::NodePtr right = file_.load(tree, p.leaf->right, false);
  if (!right->leaf || right->root || right->size() == 0 || right->left != p.leaf->offset ||
      tree.compare(p.leaf->key(p.index), p.leaf->recnos[p.index], right->key(0), right->recnos[0]) >= 0)
    rt::core::throw_corruption("CDX", file_.filename(), p.leaf->right, "leaf sibling link or order");
  p = {right, 0};
  return true;
}

bool CdxCursor::prev(Place& p) {
  if (p.index > 0) {
    p.index = std::min(p.index, p.leaf->size()) - 1;
    if (p.leaf->size() > 0) return true;
  }
  if (p.leaf->left == cdx::kNone) return false;
  const CdxFile::Tree tree = file_.tag_tree(tag_);
  CdxFile::NodePtr left = file_.load(tree, p.leaf->left, false);
  if (!left->leaf || left->root || left->size() == 0 || left->right != p.leaf->offset ||
      (p.leaf->size() > 0 &&
       tree.compare(left->key(left->size() - 1), left->recnos.back(), p.leaf->key(0), p.leaf->recnos[0]) >= 0))
    rt::core::throw_corruption("CDX", file_.filename(), p.leaf->left, "leaf sibling link or order");
  p = {left, left->size() - 1};
  return true;
}

// Another change since the cursor's leaf was read: find the entry again. When it is gone
// the cursor stands on its successor, which a forward skip then takes as the next entry.
void CdxCursor::sync() {
  if (eof_ || (leaf_ && seen_ == file_.counter_)) return;
  const CdxFile::Tree tree = file_.tag_tree(tag_);
  const std::string key = key_;
  const std::uint32_t recno = recno_;
  Place p = lower_bound([&](std::string_view k, std::uint32_t r) { return tree.compare(k, r, key, recno) < 0; });
  leaf_ = p.leaf;
  index_ = p.index;
  seen_ = file_.counter_;
  exact_ = !p.at_end() && p.leaf->recnos[p.index] == recno && p.leaf->key(p.index) == key;
}

bool CdxCursor::settle(const Place& p) {
  if (p.at_end() || !visible(p.leaf->key(p.index))) {
    set_eof();
    return false;
  }
  set_entry(p.leaf, p.index);
  return true;
}

// Each public call is one read operation in a light scope (cdx_file.cpp, note 10); its
// state changes come after its last page is read, so running it again is safe.
bool CdxCursor::go_top() {
  return file_.retrying([&] {
    CdxFile::Lock lock(file_, false, true);
    bof_ = false;
    const KeyOrder order = file_.tag_tree(tag_).order;
    Place p = lower_bound([&](std::string_view k, std::uint32_t) { return top_ && order.compare_prefix(k, *top_) < 0; });
    return settle(p);
  });
}

bool CdxCursor::go_bottom() {
  return file_.retrying([&] {
    CdxFile::Lock lock(file_, false, true);
    bof_ = false;
    const KeyOrder order = file_.tag_tree(tag_).order;
    Place p = lower_bound([&](std::string_view k, std::uint32_t) { return !bottom_ || order.compare_prefix(k, *bottom_) <= 0; });
    if (!prev(p)) {
      set_eof();
      return false;
    }
    return settle(p);
  });
}

// A run of seeks in ascending order (the lines of one entry after another's) mostly lands in
// the leaf the last one found, and that leaf answers without the walk from the root. It is the
// file's while the counter is where the cursor saw it and no change of this open is under way
// (note 3: a change moves the counter before its first page); when its first entry is before
// what is sought and its last is not, the first entry not before it lies in this leaf, and is
// the place the walk would find.
bool CdxCursor::seek(std::string_view key, bool exact) {
  return file_.retrying([&] {
    CdxFile::Lock lock(file_, false, true);
    bof_ = false;
    const CdxFile::Tree tree = file_.tag_tree(tag_);
    const std::string sought = exact ? file_.normal_key(tree, key) : std::string(key.substr(0, tree.key_length));
    // Every key of the tag is at least as long as what is sought: compare_prefix weighs the
    // sought bytes alone, here inline (key_weigh.h). The search holds one reference, which the
    // std::function keeps in place, not on the heap.
    const struct {
      const CdxFile::Tree& tree;
      const std::string& sought;
      const std::optional<std::string>& top;
    } search{tree, sought, top_};
    const CdxFile::Before before = [&search](std::string_view k, std::uint32_t) {
      return weigh_keys(k.data(), search.sought.data(), search.sought.size(), search.tree.order.weights()) < 0 ||
             (search.top && search.tree.order.compare_prefix(k, *search.top) < 0);
    };
    const auto within_leaf = [&](Place& p) {
      if (eof_ || !leaf_ || seen_ != file_.counter_ || file_.changing_ || leaf_->size() < 2) return false;
      const cdx::Node& n = *leaf_;
      const std::size_t last = n.size() - 1;
      if (!before(n.key(0), n.recnos[0]) || before(n.key(last), n.recnos[last])) return false;
      std::size_t lo = 1, hi = last;
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (before(n.key(mid), n.recnos[mid])) lo = mid + 1;
        else hi = mid;
      }
      p = {leaf_, lo};
      return true;
    };
    Place p;
    if (!within_leaf(p)) p = lower_bound(before);
    if (!settle(p)) return false;
    return tree.order.compare_prefix(key_, sought) == 0;
  });
}

bool CdxCursor::locate(std::string_view key, std::uint32_t recno) {
  return file_.retrying([&] {
    CdxFile::Lock lock(file_, false, true);
    bof_ = false;
    const CdxFile::Tree tree = file_.tag_tree(tag_);
    const std::string k = file_.normal_key(tree, key);
    Place p = lower_bound([&](std::string_view ek, std::uint32_t er) { return tree.compare(ek, er, k, recno) < 0; });
    if (p.at_end()) {
      set_eof();
      return false;
    }
    set_entry(p.leaf, p.index);
    return recno_ == recno && key_ == k;
  });
}

// A skip changes the position step by step, so a second run starts from the position
// the first one started from. One step from an entry changes nothing but bof before its
// last page is read, so only that is kept.
long CdxCursor::skip(long n) {
  bool again = false;
  if ((n == 1 || n == -1) && !eof_) {
    const bool bof = bof_;
    return file_.retrying([&] {
      if (again) bof_ = bof;
      again = true;
      return skip_entries(n);
    });
  }
  const Saved start{key_, recno_, eof_, bof_, leaf_, index_, seen_, exact_};
  return file_.retrying([&] {
    if (again) restore(start);
    again = true;
    return skip_entries(n);
  });
}

void CdxCursor::restore(const Saved& s) {
  key_ = s.key;
  recno_ = s.recno;
  eof_ = s.eof;
  bof_ = s.bof;
  leaf_ = s.leaf;
  index_ = s.index;
  seen_ = s.seen;
  exact_ = s.exact;
}

// A step inside a scope already held (an order's navigation holds one for the whole step) takes
// no scope of its own: a nested read scope only counts itself in and out.
long CdxCursor::skip_entries(long n) {
  std::optional<CdxFile::Lock> lock;
  if (file_.lock_depth_ == 0) lock.emplace(file_, false, true);
  sync();
  if (n == 0) return 0;
  long moved = 0;  // entries moved, counted positive
  if (eof_) {
    if (n > 0 || !go_bottom()) return 0;
    moved = 1;
  }
  bof_ = false;
  // One step on inside the leaf, the scan's usual step, moves the place in it: what the loop
  // below does for it, without the copy of the place and the calls.
  if (n == 1 && moved == 0 && exact_ && index_ + 1 < leaf_->size() && !top_ && !bottom_) {
    ++index_;
    key_.assign(leaf_->key(index_));
    recno_ = leaf_->recnos[index_];
    return 1;
  }
  Place p{leaf_, index_};
  for (const long want = n > 0 ? n : -n; moved < want; ++moved) {
    if (n > 0) {
      const bool stepped = exact_ ? next(p) : !p.at_end();
      if (!stepped || !visible(p.leaf->key(p.index))) {
        set_eof();
        break;
      }
    } else if (!prev(p) || !visible(p.leaf->key(p.index))) {
      if (!exact_) go_top();  // the entry we stood on is gone: stand on the first one
      bof_ = true;
      break;
    }
    set_entry(p.leaf, p.index);
  }
  return n > 0 ? moved : -moved;
}

std::uint64_t CdxCursor::rank_of_top() {
  if (!top_) return 0;
  const CdxFile::Tree tree = file_.tag_tree(tag_);
  return file_.rank(tree, [&](std::string_view k, std::uint32_t) { return tree.order.compare_prefix(k, *top_) < 0; });
}

std::uint64_t CdxCursor::key_count() {
  return file_.retrying([&] {
    CdxFile::Lock lock(file_, false, true);
    const CdxFile::Tree tree = file_.tag_tree(tag_);
    const std::uint64_t below_bottom =
        bottom_ ? file_.rank(tree, [&](std::string_view k, std::uint32_t) { return tree.order.compare_prefix(k, *bottom_) <= 0; })
                : file_.subtree_count(tree, tree.root, 0);
    const std::uint64_t before_top = rank_of_top();
    return below_bottom > before_top ? below_bottom - before_top : 0;
  });
}

std::uint64_t CdxCursor::position() {
  return file_.retrying([&]() -> std::uint64_t {
    CdxFile::Lock lock(file_, false, true);
    sync();
    if (eof_) return 0;
    const CdxFile::Tree tree = file_.tag_tree(tag_);
    const std::uint64_t before =
        file_.rank(tree, [&](std::string_view k, std::uint32_t r) { return tree.compare(k, r, key_, recno_) < 0; });
    const std::uint64_t before_top = rank_of_top();
    return before >= before_top ? before - before_top + 1 : 0;
  });
}

}  // namespace rt::dbf
