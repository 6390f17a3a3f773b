// JSON as the exporter writes it: strings from UTF-8 text, objects and
// arrays written as they go, and the two ways of framing the records, one
// object to a line (JSON Lines) or one array of them all.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "export/code_page.h"
#include "export/output_sink.h"

namespace fv {

// The text as one JSON string, quotes included. The text is UTF-8, as the
// code-page decoder makes it; its bytes from 0x80 on go out as they are.
// Quotes and backslashes are escaped, every control character as \u00XX.
void writeJsonString(OutputSink& sink, std::string_view utf8);
// The key as JSON text, quotes and colon included, for encodedKey.
std::string encodeJsonKey(std::string_view utf8);

// The same for 8-bit text of the page, decoded as it goes out.
void writeJsonString(OutputSink& sink, CodePage page, std::span<const uint8_t> text);

// One JSON value written as it goes: the writer puts the commas and colons
// between the members and elements it is given. Keys and values must come
// in an order that makes a value (a key in front of each member of an
// object, none inside an array).
class JsonWriter {
 public:
  explicit JsonWriter(OutputSink& sink) : sink_(sink) {}

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  void key(std::string_view name);
  // An object opened with its first members and the key of the next one
  // already written as JSON: {"a":1,"b":
  void beginEncodedObject(std::string_view openingMembersAndKey);
  // A key already written as JSON, quotes and colon included: "name":
  void encodedKey(std::string_view quotedKeyAndColon);
  void string(std::string_view value);
  void string(CodePage page, std::span<const uint8_t> text);
  void number(uint64_t value);
  void null();
  void boolean(bool value);

 private:
  bool plainString(std::span<const uint8_t> text);
  void putEncoded(std::string_view json);
  void separate();
  void open(char bracket);
  void close(char bracket);

  OutputSink& sink_;
  bool needsComma_ = false;
};

enum class JsonLayout { Lines, Array };

// The records of an export, each one object. JSON Lines ends every record
// with LF; the array puts "[", ",", "]" and a line end between them, so
// that it too holds one record to a line.
class JsonRecords {
 public:
  JsonRecords(OutputSink& sink, JsonLayout layout) : sink_(sink), layout_(layout) {}

  // The writer for the next record, which the caller fills with one object.
  JsonWriter beginRecord();
  void endRecord();
  // Closes the array, empty or not; JSON Lines has nothing to close.
  void finish();

 private:
  OutputSink& sink_;
  JsonLayout layout_;
  bool anyRecord_ = false;
};

}  // namespace fv
