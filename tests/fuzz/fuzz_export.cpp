// A template body and a field-coded data body from any bytes: the form's
// column names, the values bound to them and every text decoded, with
// everything the parse took given back. The first two bytes say how long
// the template body is; the data body is the rest.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/format/template_def.h"
#include "export/code_page.h"
#include "export/column_names.h"
#include "export/field_binding.h"
#include "tests/support/fake_platform.h"

namespace {

bool inside(std::span<const uint8_t> part, std::span<const uint8_t> whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void exportRecord(const fv::Form& form, std::span<const uint8_t> body) {
  std::vector<fv::Column> columns = fv::nameColumns(form);
  if (columns.size() != 0 && columns.back().name.empty()) __builtin_trap();
  fv::BoundRecord record;
  fv::FieldBinder(form, columns).bind(body, record);
  std::string text;
  for (const auto& cell : record.cells) {
    if (!cell) continue;
    if (!inside(*cell, body)) __builtin_trap();
    for (fv::CodePage page : {fv::CodePage::Cp437, fv::CodePage::Cp850, fv::CodePage::Latin1,
                              fv::CodePage::Bytes})
      fv::appendUtf8(page, *cell, text);
  }
  for (const fv::UnmatchedValue& u : record.unmatched)
    if (!inside(u.value, body)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t templateSize = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
  std::span<const uint8_t> templateBody(data + 2, templateSize);
  std::span<const uint8_t> valueBody(data + 2 + templateSize, size - 2 - templateSize);
  fv::test::FakePlatform sys;
  // Item counts run to 32,767 a field and the form takes every item: a
  // small heap keeps each run quick and sends the large ones down the
  // out-of-memory path.
  sys.setHeapLimit(16 * 1024);
  fv::ParsedTemplate parsed;
  if (fv::parseTemplateDef(sys, templateBody, parsed) == fv::ParseResult::Parsed)
    exportRecord(fv::formFromParsed(parsed), valueBody);
  fv::releaseTemplateDef(sys, parsed);
  if (sys.liveBlocks() != 0) __builtin_trap();
  return 0;
}
