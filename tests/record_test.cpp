// The file header record written back, and what the format library says
// of a database type: its name on the cleaner's "Type:" line and how its
// data records are laid out.
#include "common/format/record.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/format/bytes.h"
#include "tests/support/fake_platform.h"
#include "tests/support/open_file.h"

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

// A header record whose every byte differs, with a record behind it.
Bytes headedFile() {
  Bytes bytes(FIRST_RECORD_OFFSET + 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  putI16(bytes, RH_KIND, Header);
  putU16(bytes, RH_LENGTH, FILE_HEADER_SIZE);
  putU16(bytes, RECORD_HEADER_SIZE + FH_VERSION, FILE_VERSION);
  return bytes;
}

TEST(WriteFileHeader, RewritesTheHeaderRecordWithOnlyTheTypeChanged) {
  FakePlatform sys;
  sys.addFile("F.FVD", headedFile());
  std::unique_ptr<File> file = openFile(sys, "F.FVD", OpenMode::ReadWrite);
  RecordHeader header;
  FileHeader fileHeader;
  ASSERT_TRUE(readFileHeader(*file, header, fileHeader));
  fileHeader.setDbType(UserDefinedTemplate);
  file->seek(0, SeekOrigin::End);
  EXPECT_TRUE(writeFileHeader(*file, header, fileHeader));
  EXPECT_EQ(file->seek(0, SeekOrigin::Current), FIRST_RECORD_OFFSET);
  Bytes expected = headedFile();
  putU16(expected, RECORD_HEADER_SIZE + FH_DB_TYPE, UserDefinedTemplate);
  EXPECT_EQ(sys.file("F.FVD"), expected);
}

// The file header goes only behind a whole record header.
TEST(WriteFileHeader, StopsAtTheFirstStepThatFails) {
  struct {
    FileOp op;
    long n;
    long writes;
  } cases[] = {{FileOp::Seek, 1, 0}, {FileOp::Write, 1, 1}, {FileOp::Write, 2, 2}};
  for (const auto& c : cases) {
    FakePlatform sys;
    sys.addFile("F.FVD", headedFile());
    std::unique_ptr<File> file = openFile(sys, "F.FVD", OpenMode::ReadWrite);
    RecordHeader header;
    FileHeader fileHeader;
    ASSERT_TRUE(readFileHeader(*file, header, fileHeader));
    sys.failNth(c.op, c.n);
    EXPECT_FALSE(writeFileHeader(*file, header, fileHeader)) << c.writes;
    EXPECT_EQ(sys.countOf(FileOp::Write), c.writes);
  }
}

}  // namespace
}  // namespace fv::test
