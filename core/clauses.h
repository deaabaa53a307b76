// Shared types of vorbix: literal lists, clause lists and the solver's literal.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include <minisat/core/Solver.h>

// A list of DIMACS literals: v is variable v true, -v is v false; 0 is never a literal.
typedef std::vector<int> CLAUSE;

// A read-only view of a literal list, so that stored clauses need not be copied to be read.
typedef std::span<const int> LITS;

// A list of literal lists (clauses, or lists of clause indices), stored flat: one array of
// items and one start offset per list. Lists are appended at the back and removed from the
// back only, which is all the program needs, and each costs no allocation of its own.
class DNF {
 public:
  DNF() : starts_{0} {}
  // Builds the lists from their items, laid end to end, and the offsets that separate them
  // (starts.front() == 0, starts.back() == items.size()).
  DNF(std::vector<int> items, std::vector<size_t> starts)
      : items_(std::move(items)), starts_(std::move(starts)) {
    assert(!starts_.empty() && starts_.front() == 0 && starts_.back() == items_.size());
  }

  size_t size() const { return starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  LITS operator[](size_t i) const {
    assert(i < size());
    return LITS(items_.data() + starts_[i], starts_[i + 1] - starts_[i]);
  }
  LITS back() const { return (*this)[size() - 1]; }

  void push_back(LITS list) {
    items_.insert(items_.end(), list.begin(), list.end());
    starts_.push_back(items_.size());
  }
  void pop_back() {
    assert(!empty());
    starts_.pop_back();
    items_.resize(starts_.back());
  }
  // A list built in place: items are appended one by one after the last list, then either
  // closed into a new last list or dropped. No other change may come while items are open.
  void push_item(int item) { items_.push_back(item); }
  LITS open_items() const { return LITS(items_.data() + starts_.back(), items_.size() - starts_.back()); }
  void close_list() { starts_.push_back(items_.size()); }
  void drop_open_items() { items_.resize(starts_.back()); }

  void reserve(size_t lists, size_t items) {
    starts_.reserve(lists + 1);
    items_.reserve(items);
  }
  size_t num_items() const { return items_.size(); }
  // The same lists with the same items, in the same order.
  bool operator==(const DNF& o) const = default;

  // Iteration over the lists, each a LITS.
  class iterator {
   public:
    iterator(const DNF* d, size_t i) : d_(d), i_(i) {}
    LITS operator*() const { return (*d_)[i_]; }
    iterator& operator++() { ++i_; return *this; }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }
   private:
    const DNF* d_;
    size_t i_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

 private:
  std::vector<int> items_;
  std::vector<size_t> starts_;
};

// A view of the lists of a DNF but those at some positions, in order: no copy is made. The
// skipped positions are ascending, each below the DNF's size; the DNF and the positions must
// outlive the view and stay unchanged.
class DnfExcept {
 public:
  DnfExcept() = default;
  DnfExcept(const DNF& dnf, const std::vector<int>& skipped) : dnf_(&dnf), skipped_(&skipped) {}

  size_t size() const { return dnf_ ? dnf_->size() - skipped_->size() : 0; }
  bool empty() const { return size() == 0; }

  class iterator {
   public:
    iterator(const DNF* d, const int* skip, const int* skip_end, size_t i) : d_(d), skip_(skip), skip_end_(skip_end), i_(i) {
      settle();
    }
    LITS operator*() const { return (*d_)[i_]; }
    iterator& operator++() {
      ++i_;
      settle();
      return *this;
    }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }

   private:
    void settle() {
      for (; skip_ != skip_end_ && (size_t)*skip_ == i_; ++skip_) ++i_;
    }
    const DNF* d_;
    const int* skip_;
    const int* skip_end_;
    size_t i_;
  };
  iterator begin() const {
    if (!dnf_) return iterator(nullptr, nullptr, nullptr, 0);
    return iterator(dnf_, skipped_->data(), skipped_->data() + skipped_->size(), 0);
  }
  iterator end() const { return iterator(nullptr, nullptr, nullptr, dnf_ ? dnf_->size() : 0); }

 private:
  const DNF* dnf_ = nullptr;
  const std::vector<int>* skipped_ = nullptr;
};

typedef Minisat::Lit Mlit;
typedef Minisat::vec<Minisat::lbool> Model;  // a solver's model: entry v-1 is variable v's value

// The solver's "true"; a model entry that is anything else reads as false.
inline const Minisat::lbool Mtrue = Minisat::lbool((uint8_t)0);  // l_True
// The same test as b == Mtrue, in one comparison.
inline bool is_true(Minisat::lbool b) { return Minisat::toInt(b) == 0; }
// True when model m makes the DIMACS literal lit true.
inline bool model_true(const Model& m, int lit) { return is_true(m[std::abs(lit) - 1]) == (lit > 0); }

// The program literal of solver literal L: solver variable k is program variable k+1.
inline int mlit_to_lit(Minisat::Solver* Slvr, Mlit L) {
  assert(Minisat::var(L) < Slvr->nVars());
  (void)Slvr;
  int v = Minisat::var(L) + 1;
  return Minisat::sign(L) ? -v : v;
}
