// Collects the codec's ERROR and WARNING lines of this thread while in scope.
#pragma once

#include <string>

#include "wsq/diagnostics.h"

class CapturedMessages {
 public:
  CapturedMessages() { fpalgo::wsq::SetMessageSink(&Sink, this); }
  ~CapturedMessages() { fpalgo::wsq::SetMessageSink(nullptr, nullptr); }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  static void Sink(void* context, const char* text) { static_cast<CapturedMessages*>(context)->text_ += text; }
  std::string text_;
};
