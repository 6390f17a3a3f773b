// One VCALENDAR from the calendar databases of a run:
//   a Slot key  a VEVENT from its date and time, as long as the slot lasts
//   a Todo key  a VTODO due that day, or with --todos-as-events an all-day
//               VEVENT
//   SUMMARY the text's first line, DESCRIPTION the whole text, DTSTAMP the
//   record's stamp, a UID that every export of the key repeats.
// The text of a data record and the keys of the same record id belong
// together (the last data record of an id, when there are more), and a key
// may stand before or after its text. So the writer takes each file twice:
// a first pass learns, for every id, which record is its text and which
// its last key to be written; the second writes the keys in the order of
// the file, keeping a text only from its record until its last key is
// written, and holding a key only while its text is still to come.
// Times are floating, local as the file held them, or with --tz in UTC;
// a DTSTAMP is always UTC, which without --tz is the local stamp as it
// stands. Busy keys are counted, not written; a key whose date or time is
// no valid one is skipped and said with its offset.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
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
      : sink_(sink), lines_(sink), page_(page), style_(style), messages_(messages),
        index_(style_) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  RecordWriter* firstPass() override { return &index_; }
  bool record(const ExportedRecord& record) override;
  void finish() override;

 private:
  // What the first pass learns of a record id: the ordinals of its text
  // and of its last key to be written, 0 for none.
  struct Fact {
    uint32_t id = 0;
    uint32_t text = 0;
    uint32_t lastKey = 0;
  };
  // The first pass: a fact for every id, sorted by id.
  class Index final : public RecordWriter {
   public:
    explicit Index(const CalendarStyle& style) : style_(style) {}
    bool beginFile(const ExportedFile&, std::string&) override;
    bool record(const ExportedRecord& record) override;
    void finish() override;
    const Fact* find(uint32_t id);

   private:
    const CalendarStyle& style_;
    std::vector<Fact> facts_;
    size_t last_ = 0;
  };
  struct HeldKey {
    CalendarKeyType type{};
    LocalTime start;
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

  void takeText(const ExportedRecord& record);
  void takeKey(const ExportedRecord& record);
  void writeReady(uint32_t reached);
  void endFile();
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
  Index index_;
  bool begun_ = false;
  std::string fileName_;  // of the file being written, empty for none
  std::string uidLead_;
  std::deque<HeldKey> held_;                     // in the order of the file
  std::unordered_map<uint32_t, Entry> texts_;    // by record id
  Counts counts_;
};

}  // namespace fv
