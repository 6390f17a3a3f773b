#include "export/icalendar_writer.h"

#include "export/record_text.h"
#include "export/vcard_writer.h"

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

}  // namespace

bool IcalendarWriter::beginFile(const ExportedFile& file, std::string& reason) {
  writeFile();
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
  if (r.kind == Base) {
    entries_[r.id] = {std::string(reinterpret_cast<const char*>(r.body.data()), r.body.size()), r.stamp};
  } else if (r.kind == Key) {
    takeKey(r);
  }
  return !sink_.failed();
}

void IcalendarWriter::takeKey(const ExportedRecord& r) {
  if (!r.calendarKey) {
    messages_.damage(fileName_, r.offset, "a calendar key too short for its type; skipped");
    return;
  }
  const CalendarKey& key = *r.calendarKey;
  std::optional<LocalTime> start;
  switch (key.type) {
    case Slot: start = slotStart(key); break;
    case Todo: start = todoDay(key); break;
    case Busy: ++counts_.busy; return;
    default: ++counts_.unknown; return;
  }
  if (!start) {
    messages_.damage(fileName_, r.offset,
                     std::string("a ") + calendarKeyTypeName(key.type) +
                         " key whose date or time is no valid one; skipped");
    return;
  }
  LocalTime ignored;
  if (style_.zone != nullptr && key.type == Slot && !style_.zone->toUtc(*start, ignored)) {
    messages_.damage(fileName_, r.offset, "a slot key whose time the zone cannot convert; skipped");
    return;
  }
  keys_.push_back({key.type, *start, r.offset, r.id, r.ordinal, r.stamp});
}

// Puts out the held keys of the file before, in the order of the file.
void IcalendarWriter::writeFile() {
  if (fileName_.empty()) return;
  for (const HeldKey& key : keys_) {
    auto entry = entries_.find(key.id);
    writeKey(key, entry == entries_.end() ? nullptr : &entry->second);
  }
  sayCounts();
  fileName_.clear();
  keys_.clear();
  entries_.clear();
  counts_ = {};
}

void IcalendarWriter::writeKey(const HeldKey& key, const Entry* entry) {
  bool todo = key.type == Todo && !style_.todosAsEvents;
  const char* component = todo ? "VTODO" : "VEVENT";
  lines_.line("BEGIN", component);
  lines_.line("UID", uidLead_ + std::to_string(key.id) + "-" + std::to_string(key.ordinal));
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
                             style_.todosAsEvents ? "all-day event" : "to-do");
  if (counts_.busy > 0) said += "; " + counted(static_cast<size_t>(counts_.busy), "busy key") + " not exported";
  if (counts_.unknown > 0)
    said += "; " + counted(static_cast<size_t>(counts_.unknown), "key") + " of no known type not exported";
  messages_.say(fileName_, said);
}

void IcalendarWriter::finish() {
  writeFile();
  if (begun_) lines_.line("END", "VCALENDAR");
}

}  // namespace fv
