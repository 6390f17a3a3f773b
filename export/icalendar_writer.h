// One VCALENDAR from the calendar databases of a run. The text of a data
// record and the keys of the same record id belong together, and a key may
// stand before or after its text, so each file's keys are held until the
// next file begins or the run ends:
//   a Slot key  a VEVENT from its date and time, as long as the slot lasts
//   a Todo key  a VTODO due that day, or with --todos-as-events an all-day
//               VEVENT
//   SUMMARY the text's first line, DESCRIPTION the whole text, DTSTAMP the
//   record's stamp, a UID that every export of the key repeats.
// Times are floating, local as the file held them, or with --tz in UTC;
// a DTSTAMP is always UTC, which without --tz is the local stamp as it
// stands. Busy keys are counted,
// not written; a key whose date or time is no valid one is skipped and
// said with its offset.
#pragma once

#include <unordered_map>
#include <string>
#include <vector>

#include "export/calendar_time.h"
#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/messages.h"
#include "export/text_lines.h"

namespace fv {

struct CalendarStyle {
  int slotMinutes = 30;
  bool todosAsEvents = false;
  bool summaries = true;  // the counts of each file, also without busy keys
  ZoneClock* zone = nullptr;  // --tz: times in UTC, converted from this zone
};

class IcalendarWriter final : public RecordWriter {
 public:
  IcalendarWriter(OutputSink& sink, CodePage page, CalendarStyle style, Messages& messages)
      : sink_(sink), lines_(sink), page_(page), style_(style), messages_(messages) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord& record) override;
  void finish() override;

 private:
  struct HeldKey {
    CalendarKeyType type{};
    LocalTime start;
    uint32_t offset = 0;
    uint32_t id = 0;
    uint32_t ordinal = 0;
    std::optional<IsoStamp> stamp;
  };
  struct Entry {
    std::string text;  // the file's bytes
    std::optional<IsoStamp> stamp;
  };
  struct Counts {
    long events = 0;
    long todos = 0;
    long busy = 0;
    long unknown = 0;
  };

  void takeKey(const ExportedRecord& record);
  void writeFile();
  void writeKey(const HeldKey& key, const Entry* entry);
  void writeTexts(const Entry* entry, const std::optional<IsoStamp>& keyStamp);
  std::string dateTime(const LocalTime& local);
  std::string dtstamp(const std::optional<IsoStamp>& stamp);
  void sayCounts();

  OutputSink& sink_;
  ContentLines lines_;
  CodePage page_;
  CalendarStyle style_;
  Messages& messages_;
  bool begun_ = false;
  std::string fileName_;  // of the file whose keys are held, empty for none
  std::string uidLead_;
  std::vector<HeldKey> keys_;
  std::unordered_map<uint32_t, Entry> entries_;  // by record id
  Counts counts_;
  std::string scratch_;
};

}  // namespace fv
