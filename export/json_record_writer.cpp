/*
 * Writes each record as one JSON object: its metadata, then its contents, then the notes on damage
 * and salvage. beginFile() must come before record() or gap(): it keeps a pointer to the file,
 * which has to stay alive as long as its records are written, and encodes the chosen column names
 * once so that writeFields() can reuse them. Both record() and gap() return false once the sink
 * has failed.
 */
#include "export/json_record_writer.h"

#include "export/record_text.h"

namespace fv {

bool JsonRecordWriter::beginFile(const ExportedFile& file, std::string&) {
  file_ = &file;
  names_.clear();
  // names_[i] belongs to file.chosen[i]; writeFields() walks the two side by side.
  for (size_t c : file.chosen)
    names_.push_back(encodeJsonKey(decodeText(page_, bytesOf(file.columns[c].name))));
  return true;
}

bool JsonRecordWriter::record(const ExportedRecord& r) {
  JsonWriter json = records_.beginRecord();
  json.beginObject();
  writeOwn(json, r);
  writeContents(json, r);
  if (r.damaged) {
    json.key("damaged");
    json.string("cut short by the end of the file");
  }
  if (r.salvage) writeSalvage(json, *r.salvage);
  json.endObject();
  records_.endRecord();
  return !sink_.failed();
}

void JsonRecordWriter::writeOwn(JsonWriter& json, const ExportedRecord& r) {
  const ExportedFile& f = *file_;
  if (f.writes(OwnFile)) {
    json.encodedKey(R"("file":)");
    json.string(f.name);
  }
  if (f.writes(OwnOrdinal)) {
    json.encodedKey(R"("ordinal":)");
    json.number(r.ordinal);
  }
  if (f.writes(OwnOffset)) {
    json.encodedKey(R"("offset":)");
    json.number(r.offset);
  }
  if (f.writes(OwnId)) {
    json.encodedKey(R"("id":)");
    json.number(r.id);
  }
  if (f.writes(OwnKind)) {
    json.encodedKey(R"("kind":)");
    json.string(KindName(r.kind).text());
  }
  if (f.writes(OwnStamp)) {
    json.encodedKey(R"("stamp":)");
    if (r.stamp) {
      json.string(r.stamp->text());
    } else {
      json.null();
    }
  }
  // The raw words appear only beside a stamp that is no valid date and time, so that its value is
  // not lost.
  if (f.writes(OwnStampWords) && !r.stamp) {
    json.key("stamp_words");
    json.string(stampWords(r.date, r.time));
  }
}

// A date the calendar does not have is null, its bytes beside it; a key
// of no known type has no date at all, the key's text shows its bytes.
void JsonRecordWriter::writeCalendarDate(JsonWriter& json, const CalendarKey& key) {
  json.key("date");
  std::optional<std::string> date = calendarKeyDate(key);
  if (date) {
    json.string(*date);
    return;
  }
  json.null();
  if (key.type != Slot && key.type != Todo && key.type != Busy) return;
  json.key("date_bytes");
  json.string(calendarKeyDateBytes(key));
}

void JsonRecordWriter::writeSalvage(JsonWriter& json, const ExportedRecord::Salvage& s) {
  json.key("found");
  json.string(s.found == FoundBy::Walk ? "walk" : "scan");
  if (s.doubtful) {
    json.key("doubtful");
    json.boolean(true);
  }
  // Equal lengths mean nothing was cut. A length of 500 in the file with 120 taken gives a repair
  // with length 500 and cut_to 120.
  if (s.lengthInFile == s.lengthTaken) return;
  json.key("repair");
  json.beginObject();
  json.key("length");
  json.number(s.lengthInFile);
  json.key("cut_to");
  json.number(s.lengthTaken);
  json.endObject();
}

// A gap names its file even when the file column is not chosen for records.
bool JsonRecordWriter::gap(const ExportedGap& g) {
  JsonWriter json = records_.beginRecord();
  json.beginObject();
  json.encodedKey(R"("file":)");
  json.string(file_->name);
  json.key("gap");
  json.beginObject();
  json.key("offset");
  json.number(g.offset);
  json.key("length");
  json.number(static_cast<uint32_t>(g.bytes.size()));
  json.key("hex");
  json.string(hexOf(g.bytes));
  json.endObject();
  json.endObject();
  records_.endRecord();
  return !sink_.failed();
}

// The order of the tests decides the form: bound fields come first, then a key, even a damaged
// one, then base64 for damaged records and for kinds other than Base. Only a whole Base record
// without bound fields gets as far as text or hex.
void JsonRecordWriter::writeContents(JsonWriter& json, const ExportedRecord& r) {
  if (r.fields != nullptr) return writeFields(json, *r.fields);
  if (r.kind == Key) {
    json.key("key");
    json.string(page_, r.body);
    if (!r.calendarKey) return;
    json.key("calendar");
    json.beginObject();
    json.key("type");
    json.string(calendarKeyTypeName(r.calendarKey->type));
    writeCalendarDate(json, *r.calendarKey);
    if (r.calendarKey->type == Slot) {
      json.key("hour");
      json.number(r.calendarKey->hour);
      json.key("minute");
      json.number(r.calendarKey->minute);
      json.key("suffix");
      json.string(decodeText(page_, bytesOf(std::string(1, r.calendarKey->suffix))));
    }
    if (r.calendarKey->type == Busy) {
      json.key("busy");
      // The high byte goes first whatever the machine's byte order: 0x1234 is shown as the bytes
      // 12, 34. The braces make a string of exactly two bytes, so a zero byte is kept.
      json.string(hexOf(bytesOf(std::string{static_cast<char>(r.calendarKey->busyMap >> 8),
                                            static_cast<char>(r.calendarKey->busyMap)})));
    }
    json.endObject();
    return;
  }
  if (r.kind != Base || r.damaged) {
    json.key("base64");
    json.string(base64Of(r.body));
    return;
  }
  if (r.layout == BodyLayout::Text) {
    json.encodedKey(R"("text":)");
    json.string(page_, r.body);
    return;
  }
  json.encodedKey(R"("hex":)");
  json.string(hexOf(r.body));
}

void JsonRecordWriter::writeFields(JsonWriter& json, const BoundRecord& fields) {
  json.encodedKey(R"("fields":)");
  json.beginObject();
  for (size_t i = 0; i < file_->chosen.size(); ++i) {
    // Cells are indexed by column, names_ by place among the chosen: with columns 2 and 0 chosen,
    // i = 0 takes cells[2] under names_[0].
    const auto& cell = fields.cells[file_->chosen[i]];
    // A field without a value is left out of the object, not written as null; a value that is
    // present but empty still gets its key.
    if (!cell) continue;
    json.encodedKey(names_[i]);
    json.string(page_, *cell);
  }
  json.endObject();
  if (fields.unmatched.empty()) return;
  json.encodedKey(R"("unmatched":)");
  json.beginArray();
  for (const UnmatchedValue& u : fields.unmatched) {
    json.beginEncodedObject(unmatchedOpening(u.fieldNumber));
    json.string(page_, u.value);
    json.endObject();
  }
  json.endArray();
}

// {"field":N,"value": of one field number, made once: a database without
// a form writes one for every value.
std::string_view JsonRecordWriter::unmatchedOpening(uint16_t fieldNumber) {
  // Indexed by the number itself, so field 7 needs 8 entries. Growing may move the strings, so a
  // view returned earlier must not be used after a later call. The openings depend on the number
  // alone and stay good from file to file.
  if (unmatchedOpenings_.size() <= fieldNumber) unmatchedOpenings_.resize(fieldNumber + 1u);
  std::string& opening = unmatchedOpenings_[fieldNumber];
  if (opening.empty()) opening = R"({"field":)" + std::to_string(fieldNumber) + R"(,"value":)";
  return opening;
}

}  // namespace fv
