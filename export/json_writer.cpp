#include "export/json_writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "export/plain_run.h"

namespace fv {
namespace {

// A plain string up to this long is put together in the buffer in one piece.
constexpr size_t SHORT_STRING = 4096;

// The bytes a JSON string cannot hold as they are.
constexpr std::array<bool, 256> ESCAPED = [] {
  std::array<bool, 256> escaped{};
  for (int c = 0; c < 0x20; ++c) escaped[static_cast<size_t>(c)] = true;
  escaped['"'] = true;
  escaped['\\'] = true;
  return escaped;
}();

bool needsEscape(unsigned char c) { return ESCAPED[c]; }

void writeEscape(OutputSink& sink, unsigned char c) {
  static constexpr char HEX_DIGITS[] = "0123456789abcdef";
  if (c == '"' || c == '\\') {
    sink.write('\\');
    sink.write(static_cast<char>(c));
    return;
  }
  const char escape[] = {'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 0xF]};
  sink.write(std::string_view(escape, sizeof escape));
}

}  // namespace

// Runs that need no escape go out whole.
void writeJsonString(OutputSink& sink, std::string_view utf8) {
  sink.write('"');
  size_t runStart = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (!needsEscape(c)) continue;
    sink.write(utf8.substr(runStart, i - runStart));
    writeEscape(sink, c);
    runStart = i + 1;
  }
  sink.write(utf8.substr(runStart));
  sink.write('"');
}

// Printable ASCII other than the quote and the backslash is the same on
// every page and in JSON: such runs go out whole.
void writeJsonString(OutputSink& sink, CodePage page, std::span<const uint8_t> text) {
  sink.write('"');
  size_t i = 0;
  while (i < text.size()) {
    size_t run = plainRunEnd(text, i, '"', '\\');
    sink.write(std::string_view(reinterpret_cast<const char*>(text.data()) + i, run - i));
    if (run == text.size()) break;
    std::string_view decoded = utf8Of(page, text[run]);
    unsigned char first = static_cast<unsigned char>(decoded[0]);
    if (decoded.size() == 1 && needsEscape(first))
      writeEscape(sink, first);
    else
      sink.write(decoded);
    i = run + 1;
  }
  sink.write('"');
}

// A value of plain bytes only, what most values are, is put together in
// the buffer in one piece with its quotes and the comma in front; false,
// and nothing written, for any other.
bool JsonWriter::plainString(std::span<const uint8_t> text) {
  if (text.size() > SHORT_STRING) return false;
  const bool comma = needsComma_;
  char* p = sink_.reserve(text.size() + 3);
  if (comma) *p++ = ',';
  *p++ = '"';
  if (!copyIfPlain(p, text, '"', '\\')) return false;
  p += text.size();
  *p++ = '"';
  sink_.commit(p);
  needsComma_ = true;
  return true;
}

void JsonWriter::string(CodePage page, std::span<const uint8_t> text) {
  if (plainString(text)) return;
  separate();
  writeJsonString(sink_, page, text);
  needsComma_ = true;
}

namespace {

// A sink that keeps what it is given.
class StringOutput final : public OutputSink {
 public:
  std::string text;

 private:
  bool emit(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
};

}  // namespace

std::string encodeJsonKey(std::string_view utf8) {
  StringOutput out;
  writeJsonString(out, utf8);
  out.write(':');
  out.finish();
  return out.text;
}

void JsonWriter::encodedKey(std::string_view quotedKeyAndColon) {
  putEncoded(quotedKeyAndColon);
}

void JsonWriter::beginEncodedObject(std::string_view openingMembersAndKey) {
  putEncoded(openingMembersAndKey);
}

// JSON made beforehand, with the comma in front, in one piece: the keys of
// a record's every member go out this way.
void JsonWriter::putEncoded(std::string_view json) {
  if (json.size() >= OutputSink::GATHER_SIZE) {
    separate();
    sink_.write(json);
  } else {
    char* p = sink_.reserve(json.size() + 1);
    if (needsComma_) *p++ = ',';
    OutputBuffer::copyShort(p, json.data(), json.size());
    sink_.commit(p + json.size());
  }
  needsComma_ = false;
}

void JsonWriter::key(std::string_view name) {
  separate();
  writeJsonString(sink_, name);
  sink_.write(':');
  needsComma_ = false;
}

void JsonWriter::string(std::string_view value) {
  if (plainString({reinterpret_cast<const uint8_t*>(value.data()), value.size()})) return;
  separate();
  writeJsonString(sink_, value);
  needsComma_ = true;
}

void JsonWriter::number(uint64_t value) {
  separate();
  char digits[20];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  sink_.write(std::string_view(digits, static_cast<size_t>(end - digits)));
  needsComma_ = true;
}

void JsonWriter::null() {
  separate();
  sink_.write("null");
  needsComma_ = true;
}

void JsonWriter::boolean(bool value) {
  separate();
  sink_.write(value ? "true" : "false");
  needsComma_ = true;
}

void JsonWriter::separate() {
  if (needsComma_) sink_.write(',');
}

void JsonWriter::open(char bracket) {
  separate();
  sink_.write(bracket);
  needsComma_ = false;
}

void JsonWriter::close(char bracket) {
  sink_.write(bracket);
  needsComma_ = true;
}

JsonWriter JsonRecords::beginRecord() {
  if (layout_ == JsonLayout::Array) sink_.write(anyRecord_ ? ",\n" : "[\n");
  anyRecord_ = true;
  return JsonWriter(sink_);
}

void JsonRecords::endRecord() {
  if (layout_ == JsonLayout::Lines) sink_.write('\n');
}

void JsonRecords::finish() {
  if (layout_ == JsonLayout::Array) sink_.write(anyRecord_ ? "\n]\n" : "[]\n");
}

}  // namespace fv
