// What the format library says of a database type: its name on the
// cleaner's "Type:" line and how its data records are laid out.
#include "common/record.h"

#include <gtest/gtest.h>

#include "common/bytes.h"

namespace fv::test {
namespace {

// The codes as a file stores them, so that a slip in the names shows.
TEST(DbType, NameAndBodyLayoutOfEachType) {
  struct {
    uint16_t stored;
    const char* text;
    BodyLayout layout;
  } cases[] = {
      {100, "FREE FORM FOLVEX", BodyLayout::Text},
      {101, "PHONE MESSAGE TEMPLATE (obselete)", BodyLayout::FieldValues},
      {102, "NAME & ADDRESS TEMPLATE (obselete)", BodyLayout::FieldValues},
      {103, "AUTODIALER TEMPLATE", BodyLayout::Raw},
      {104, "USER DEFINED TEMPLATE", BodyLayout::FieldValues},
      {120, "CALENDAR NAMES (obselete)", BodyLayout::FieldValues},
      {121, "CALENDAR DATA (obselete)", BodyLayout::Text},
      {122, "CALENDAR DATA (obselete)", BodyLayout::Raw},
      {123, "CALENDAR", BodyLayout::Text},
      {0, "OTHER", BodyLayout::Raw},
      {105, "OTHER", BodyLayout::Raw},
      {999, "OTHER", BodyLayout::Raw},
      {0xFFFF, "OTHER", BodyLayout::Raw},
  };
  for (const auto& c : cases) {
    FileHeader header;
    putU16(header.bytes, FH_DB_TYPE, c.stored);
    EXPECT_STREQ(databaseTypeText(header.dbType()), c.text) << c.stored;
    EXPECT_EQ(dataBodyLayout(header.dbType()), c.layout) << c.stored;
  }
}

}  // namespace
}  // namespace fv::test
