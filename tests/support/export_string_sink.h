// An output sink that keeps what it is given, for the tests of the
// exporter's writers.
#pragma once

#include <string>
#include <string_view>

#include "export/output_sink.h"

namespace fv::test {

class StringSink final : public OutputSink {
 public:
  // What has gone out so far, after finish().
  const std::string& text() const { return text_; }
  int emits() const { return emits_; }

 private:
  bool emit(std::string_view bytes) override {
    text_.append(bytes);
    ++emits_;
    return true;
  }

  std::string text_;
  int emits_ = 0;
};

// What a writer puts out, once the sink is finished.
template <typename Write>
std::string written(Write write) {
  StringSink sink;
  write(sink);
  sink.finish();
  return sink.text();
}

}  // namespace fv::test
