// A frame's date choosers: one at a time, answered by the contents'
// delegate (cancelled when there is none).

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

namespace {

// ISO weeks: 53 in years that start on a Thursday, or on a Wednesday in
// leap years.
int WeeksInYear(int year) {
  auto weekday_of_jan1 = [](int y) {
    // Zeller-free: days since 0001-01-01 (a Monday) modulo 7, 0 Monday.
    const long days = 365L * (y - 1) + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
    return static_cast<int>(days % 7);
  };
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int jan1 = weekday_of_jan1(year);
  return jan1 == 3 || (jan1 == 2 && leap) ? 53 : 52;
}

// "yyyy-mm-dd" of a real day, or nothing: the delegate sees no other text
// from the page, and the page gets no other text back.
std::string DayOrEmpty(const std::string& value) {
  int year = 0, month = 0, day = 0;
  char tail = 0;
  if (value.size() != 10 ||
      std::sscanf(value.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3 ||
      year < 1 || month < 1 || month > 12 || day < 1 || day > 31)
    return std::string();
  return value;
}

// "yyyy-mm", "yyyy-Www" (a week the year has) or "hh:mm" for `type`, or
// nothing, as for days.
std::string MonthWeekOrTimeOrEmpty(const std::string& type,
                                   const std::string& value) {
  int a = 0, b = 0;
  char tail = 0;
  if (type == "month") {
    if (value.size() == 7 &&
        std::sscanf(value.c_str(), "%4d-%2d%c", &a, &b, &tail) == 2 && a >= 1 &&
        b >= 1 && b <= 12)
      return value;
  } else if (type == "week") {
    if (value.size() == 8 && value[5] == 'W' &&
        std::sscanf(value.c_str(), "%4d-W%2d%c", &a, &b, &tail) == 2 && a >= 1 &&
        b >= 1 && b <= WeeksInYear(a))
      return value;
  } else if (type == "time") {
    if (value.size() == 5 &&
        std::sscanf(value.c_str(), "%2d:%2d%c", &a, &b, &tail) == 2 && a >= 0 &&
        a <= 23 && b >= 0 && b <= 59)
      return value;
  }
  return std::string();
}

}  // namespace

void RenderFrameHostImpl::OpenDateTimeChooser(
    const std::string& type, const std::string& value,
    OpenDateTimeChooserCallback callback) {
  if (type != "month" && type != "week" && type != "time") {
    mojo::ReportBadMessage("a chooser of no input type");
    return;
  }
  WebContentsDelegate* delegate = web_contents()->GetDelegate();
  if (date_chooser_open_ || !delegate) {
    std::move(callback).Run(false, std::string());
    return;
  }
  date_chooser_open_ = true;
  delegate->OpenDateTimeChooser(
      this, type, MonthWeekOrTimeOrEmpty(type, value),
      base::BindOnce(
          [](base::WeakPtr<RenderFrameHostImpl> self, std::string type,
             OpenDateTimeChooserCallback callback,
             std::optional<std::string> chosen) {
            if (self) self->date_chooser_open_ = false;
            std::string text =
                chosen ? MonthWeekOrTimeOrEmpty(type, *chosen) : std::string();
            std::move(callback).Run(!text.empty(), text);
          },
          weak_factory_.GetWeakPtr(), type, std::move(callback)));
}

void RenderFrameHostImpl::OpenDateChooser(const std::string& value,
                                          OpenDateChooserCallback callback) {
  WebContentsDelegate* delegate = web_contents()->GetDelegate();
  if (date_chooser_open_ || !delegate) {
    std::move(callback).Run(false, std::string());
    return;
  }
  date_chooser_open_ = true;
  delegate->OpenDateChooser(
      this, DayOrEmpty(value),
      base::BindOnce(
          [](base::WeakPtr<RenderFrameHostImpl> self, OpenDateChooserCallback callback,
             std::optional<std::string> chosen) {
            if (self) self->date_chooser_open_ = false;
            std::string day = chosen ? DayOrEmpty(*chosen) : std::string();
            std::move(callback).Run(!day.empty(), day);
          },
          weak_factory_.GetWeakPtr(), std::move(callback)));
}

void WebContentsDelegate::OpenDateTimeChooser(
    RenderFrameHost* frame, const std::string& type, const std::string& value,
    base::OnceCallback<void(std::optional<std::string>)> done) {
  std::move(done).Run(std::nullopt);
}

void WebContentsDelegate::OpenDateChooser(
    RenderFrameHost* frame, const std::string& value,
    base::OnceCallback<void(std::optional<std::string>)> done) {
  std::move(done).Run(std::nullopt);
}

}  // namespace content
