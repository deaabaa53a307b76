// The flat clause store: lists built whole or item by item, and views that skip some lists.
#include <gtest/gtest.h>

#include "tests/test_util.h"

namespace {

DNF three_lists() {
  DNF d;
  d.push_back(CLAUSE{1, -2});
  d.push_back(CLAUSE{});
  d.push_back(CLAUSE{3});
  return d;
}

TEST(Dnf, ListsBuiltInPlace) {
  DNF d = three_lists();
  d.push_item(4);
  d.push_item(-5);
  EXPECT_EQ(d.size(), 3u);  // open items are no list yet
  EXPECT_EQ(CLAUSE(d.open_items().begin(), d.open_items().end()), (CLAUSE{4, -5}));
  d.close_list();
  d.push_item(6);
  d.drop_open_items();
  EXPECT_TRUE(d.open_items().empty());
  EXPECT_EQ(dnf_text(d), "[1 -2][][3][4 -5]");
  d.pop_back();
  EXPECT_EQ(dnf_text(d), "[1 -2][][3]");
}

TEST(Dnf, ViewSkipsListsAtPositions) {
  DNF d = three_lists();
  d.push_back(CLAUSE{7, 8});
  struct Row {
    std::vector<int> skipped;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{}, "[1 -2][][3][7 8]"}, {{0}, "[][3][7 8]"},   {{3}, "[1 -2][][3]"},
      {{1, 2}, "[1 -2][7 8]"},  {{0, 1, 2, 3}, ""}, {{0, 2}, "[][7 8]"},
  };
  for (const Row& row : rows) {
    DnfExcept view(d, row.skipped);
    EXPECT_EQ(dnf_text(view), row.text);
    EXPECT_EQ(view.size(), d.size() - row.skipped.size());
  }
  EXPECT_TRUE(DnfExcept().empty());
  EXPECT_EQ(dnf_text(DnfExcept()), "");
}

}  // namespace
