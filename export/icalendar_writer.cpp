#include "export/icalendar_writer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "export/record_text.h"
#include "export/record_uid.h"

namespace fv {
namespace {

// What DTSTAMP carries when the record's stamp is no valid one: the
// earliest moment the format can stamp.
constexpr std::string_view NO_STAMP = "19800101T000000Z";

std::string_view firstLine(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  return text.substr(0, end);
}

// What becomes of a key record: written, counted, or skipped and why.
enum class KeyFate { Written, Busy, UnknownType, TooShort, NoValidTime, NoZoneTime };

// Both passes ask, so that they agree on the keys that are written; start
// is set for those.
KeyFate fateOf(const ExportedRecord& r, const CalendarStyle& style, LocalTime& start) {
  if (!r.calendarKey) return KeyFate::TooShort;
  const CalendarKey& key = *r.calendarKey;
  std::optional<LocalTime> found;
  switch (key.type) {
    case Slot: found = slotStart(key); break;
    case Todo: found = todoDay(key); break;
    case Busy: return KeyFate::Busy;
    default: return KeyFate::UnknownType;
  }
  if (!found) return KeyFate::NoValidTime;
  LocalTime ignored;
  if (style.zone != nullptr && key.type == Slot && !style.zone->toUtc(*found, ignored))
    return KeyFate::NoZoneTime;
  start = *found;
  return KeyFate::Written;
}

}  // namespace

bool IcalendarWriter::Index::beginFile(const ExportedFile&, std::string&) {
  facts_.clear();
  return true;
}

// The records of one id mostly stand together, and share one fact.
bool IcalendarWriter::Index::record(const ExportedRecord& r) {
  LocalTime start;
  bool text = r.kind == Base && !r.damaged;
  bool key = r.kind == Key && !r.damaged && fateOf(r, style_, start) == KeyFate::Written;
  if (!text && !key) return true;
  if (facts_.empty() || facts_.back().id != r.id) facts_.push_back({r.id, 0, 0});
  (text ? facts_.back().text : facts_.back().lastKey) = r.ordinal;
  return true;
}

// By id, the facts of each id made one; the later record counts, as the
// ordinals say.
void IcalendarWriter::Index::finish() {
  std::sort(facts_.begin(), facts_.end(), [](const Fact& a, const Fact& b) { return a.id < b.id; });
  size_t kept = 0;
  for (const Fact& f : facts_) {
    if (kept > 0 && facts_[kept - 1].id == f.id) {
      Fact& into = facts_[kept - 1];
      into.text = std::max(into.text, f.text);
      into.lastKey = std::max(into.lastKey, f.lastKey);
    } else {
      facts_[kept++] = f;
    }
  }
  facts_.resize(kept);
  last_ = 0;
}

// Ids mostly grow through a file, so the fact found last, or the one
// behind it, is mostly the one asked for.
const IcalendarWriter::Fact* IcalendarWriter::Index::find(uint32_t id) {
  if (last_ < facts_.size() && facts_[last_].id == id) return &facts_[last_];
  if (last_ + 1 < facts_.size() && facts_[last_ + 1].id == id) return &facts_[++last_];
  auto at = std::lower_bound(facts_.begin(), facts_.end(), id,
                             [](const Fact& f, uint32_t wanted) { return f.id < wanted; });
  if (at == facts_.end() || at->id != id) return nullptr;
  last_ = static_cast<size_t>(at - facts_.begin());
  return &*at;
}

bool IcalendarWriter::beginFile(const ExportedFile& file, std::string& reason) {
  endFile();
  if (file.dbType != Calendar) {
    reason = "is no calendar database (type " + std::to_string(static_cast<int>(file.dbType)) +
             "); -f ics exports type 123 only";
    return false;
  }
  if (!begun_) {
    lines_.line("BEGIN", "VCALENDAR");
    lines_.line("VERSION", "2.0");
    lines_.line("PRODID", "-//folvex-tools//fvexport " FV_VERSION "//EN");
    begun_ = true;
  }
  fileName_ = file.name;
  uidLead_ = uidLead(file.databaseName);
  return true;
}

bool IcalendarWriter::record(const ExportedRecord& r) {
  if (r.damaged) return true;
  if (r.kind == Base) takeText(r);
  if (r.kind == Key) takeKey(r);
  writeReady(r.ordinal);
  return !sink_.failed();
}

// The text of an id that has keys to write, kept until the last of them is
// written.
void IcalendarWriter::takeText(const ExportedRecord& r) {
  const Fact* fact = index_.find(r.id);
  if (fact == nullptr || fact->text != r.ordinal || fact->lastKey == 0) return;
  std::string text(reinterpret_cast<const char*>(r.body.data()), r.body.size());
  texts_[r.id] = {std::move(text), r.stamp};
}

void IcalendarWriter::takeKey(const ExportedRecord& r) {
  LocalTime start;
  switch (fateOf(r, style_, start)) {
    case KeyFate::Written: break;
    case KeyFate::Busy: ++counts_.busy; return;
    case KeyFate::UnknownType: ++counts_.unknown; return;
    case KeyFate::TooShort:
      messages_.damage(fileName_, r.offset, "a calendar key too short for its type; skipped");
      return;
    case KeyFate::NoValidTime:
      messages_.damage(fileName_, r.offset,
                       std::string("a ") + calendarKeyTypeName(r.calendarKey->type) +
                           " key whose date or time is no valid one; skipped");
      return;
    case KeyFate::NoZoneTime:
      messages_.damage(fileName_, r.offset, "a slot key whose time the zone cannot convert; skipped");
      return;
  }
  held_.push_back({r.calendarKey->type, start, r.id, r.ordinal, r.stamp});
}

// Writes the held keys in turn, up to the first whose text comes behind
// the record at ordinal `reached`; the text of an id goes once its last
// key is written.
void IcalendarWriter::writeReady(uint32_t reached) {
  while (!held_.empty()) {
    const HeldKey& key = held_.front();
    const Fact* fact = index_.find(key.id);
    if (fact != nullptr && fact->text > reached) return;
    auto text = texts_.find(key.id);
    writeKey(key, text == texts_.end() ? nullptr : &text->second);
    bool last = fact == nullptr || key.ordinal >= fact->lastKey;
    if (text != texts_.end() && last) texts_.erase(text);
    held_.pop_front();
  }
}

// The keys still held when a file ends are those whose text never came.
void IcalendarWriter::endFile() {
  if (fileName_.empty()) return;
  writeReady(std::numeric_limits<uint32_t>::max());
  sayCounts();
  fileName_.clear();
  texts_.clear();
  counts_ = {};
}

void IcalendarWriter::writeKey(const HeldKey& key, const Entry* entry) {
  bool todo = key.type == Todo && !style_.todosAsEvents;
  const char* component = todo ? "VTODO" : "VEVENT";
  lines_.line("BEGIN", component);
  writeUid(lines_, uidLead_, key.id, key.ordinal);
  if (key.type == Slot) {
    lines_.line("DTSTART", dateTime(key.start));
    lines_.line("DTEND", dateTime(addMinutes(key.start, style_.slotMinutes)));
    ++counts_.events;
  } else if (todo) {
    lines_.line("DUE;VALUE=DATE", basicDate(key.start));
    ++counts_.todos;
  } else {
    lines_.line("DTSTART;VALUE=DATE", basicDate(key.start));
    lines_.line("DTEND;VALUE=DATE", basicDate(addMinutes(key.start, 24 * 60)));
    ++counts_.todos;
  }
  writeTexts(entry, key.stamp);
  lines_.line("END", component);
}

// Floating, or with --tz the UTC time of the zone's local time.
std::string IcalendarWriter::dateTime(const LocalTime& local) {
  LocalTime utc;
  if (style_.zone == nullptr || !style_.zone->toUtc(local, utc)) return basicDateTime(local);
  return basicDateTime(utc) + "Z";
}

// DTSTAMP must be a UTC time: the record's stamp, which the file holds as
// local time, converted with --tz and given as it stands without.
std::string IcalendarWriter::dtstamp(const std::optional<IsoStamp>& stamp) {
  if (!stamp) return std::string(NO_STAMP);
  LocalTime local = stampTime(stamp->text());
  LocalTime utc;
  if (style_.zone == nullptr || !style_.zone->toUtc(local, utc)) return basicDateTime(local) + "Z";
  return basicDateTime(utc) + "Z";
}

void IcalendarWriter::writeTexts(const Entry* entry, const std::optional<IsoStamp>& keyStamp) {
  const std::optional<IsoStamp>& stamp = entry != nullptr && entry->stamp ? entry->stamp : keyStamp;
  lines_.line("DTSTAMP", dtstamp(stamp));
  if (entry == nullptr || entry->text.empty()) return;
  lines_.begin("SUMMARY");
  lines_.text(page_, bytesOf(firstLine(entry->text)));
  lines_.end();
  lines_.begin("DESCRIPTION");
  lines_.text(page_, bytesOf(entry->text));
  lines_.end();
}

void IcalendarWriter::sayCounts() {
  if (!style_.summaries && counts_.busy == 0 && counts_.unknown == 0) return;
  std::string said = counted(static_cast<size_t>(counts_.events), "event") + ", " +
                     counted(static_cast<size_t>(counts_.todos),
                             style_.todosAsEvents ? "all-day event" : "to-do") +
                     " exported";
  if (counts_.busy > 0) said += "; " + counted(static_cast<size_t>(counts_.busy), "busy key") + " not exported";
  if (counts_.unknown > 0)
    said += "; " + counted(static_cast<size_t>(counts_.unknown), "key") + " of no known type not exported";
  messages_.say(fileName_, said);
}

void IcalendarWriter::finish() {
  endFile();
  if (begun_) lines_.line("END", "VCALENDAR");
}

}  // namespace fv
