// Text drawn with the shared chart font against the same text drawn with
// the thread's own engines: the same widths, heights and pixels.
#include "chart/qt/sharedchartfont.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chart/qt/chartraster.hpp"
#include "chart/qt/qtsurface.hpp"
#include "platform/cp1252.hpp"
#include "testcharts.hpp"

namespace borx {
namespace {

// Runs fn on a new thread, which shares the chart font when share is set.
void OnThread(bool share, const std::function<void()>& fn) {
  std::thread thread([&] {
    if (share) {
      ASSERT_TRUE(ShareChartFontOnThisThread());
    } else {
      ASSERT_FALSE(ChartFontSharedOnThisThread());
    }
    fn();
  });
  thread.join();
}

struct Drawn {
  QImage Image;
  std::vector<int> Widths;
  std::vector<int> Heights;
};

// Every text at every size and orientation, with and without a background,
// each in a strip of its own.
Drawn DrawTexts(const std::vector<std::string>& texts, bool share) {
  Drawn drawn;
  OnThread(share, [&] {
    drawn.Image = QImage(900, 60 * static_cast<int>(texts.size()), QImage::Format_RGB32);
    drawn.Image.fill(Qt::white);
    QtSurface surface(drawn.Image);
    int y = 0;
    for (const std::string& text : texts) {
      int x = 2;
      // 12 is none of the shared sizes: that text is the thread's own.
      for (const int points : {10, 14, 8, 12}) {
        surface.SetFontSize(points);
        for (const int orientation : {0, 900}) {
          surface.SetFontOrientation(orientation);
          for (const bool boxed : {false, true}) {
            surface.SetBrushColor(boxed ? RGBColor(200, 220, 255) : clNone);
            surface.SetFontColor(boxed ? clBlue : clBlack);
            drawn.Widths.push_back(surface.TextWidth(text));
            drawn.Heights.push_back(surface.TextHeight(text));
            surface.TextOut(x, orientation == 0 ? y + 3 : y + 57, text);
            x += orientation == 0 ? 27 : 21;
          }
        }
      }
      y += 60;
    }
  });
  return drawn;
}

TEST(SharedChartFont, TextHasTheWidthsHeightsAndPixelsOfTheThreadsOwnFont) {
  const std::vector<std::string> texts = {
      "0123456789",
      "-1.5e+03 0,25",
      "AV To WAVE Ty",
      W("índice de claridad [p.u.]"),
      W("€ „…†‡‰Š‹Œ‘’“”•–—™š›œŸ"),
      W("ÀÁÂÃÄÅÆÇÈÉ ñÑ ¿¡ ßÿ"),
      "  spaces around  ",
      "x",
      "tab\there",  // laid out on its own: the thread's own engines
      "line\nbreak",
      "",
  };
  const Drawn own = DrawTexts(texts, false);
  const Drawn shared = DrawTexts(texts, true);
  EXPECT_EQ(shared.Widths, own.Widths);
  EXPECT_EQ(shared.Heights, own.Heights);
  for (int y = 0; y < own.Image.height(); ++y)
    for (int x = 0; x < own.Image.width(); ++x)
      ASSERT_EQ(shared.Image.pixel(x, y), own.Image.pixel(x, y))
          << "text " << texts[static_cast<std::size_t>(y / 60)] << ", pixel " << x << ", " << y;
  // The texts drew something.
  EXPECT_NE(own.Image, QImage(own.Image.size(), QImage::Format_RGB32));
}

TEST(SharedChartFont, WholeChartsAreThePixelsOfTheThreadsOwnFontAtEveryRatio) {
  for (const double ratio : {1.0, 2.0, 1.5}) {
    QImage own, shared;
    OnThread(false, [&] { own = Render(*test::ReportChart("Perfil anual VE"), 600, 300, ratio); });
    OnThread(true,
             [&] { shared = Render(*test::ReportChart("Perfil anual VE"), 600, 300, ratio); });
    EXPECT_TRUE(shared == own) << "ratio " << ratio;
  }
}

TEST(SharedChartFont, AThreadThatDoesNotAskDoesNotShare) {
  OnThread(true, [] { EXPECT_NE(SharedChartFont::For(10), nullptr); });
  OnThread(false, [] { EXPECT_EQ(SharedChartFont::For(10), nullptr); });
  OnThread(true, [] { EXPECT_EQ(SharedChartFont::For(12), nullptr); });
}

}  // namespace
}  // namespace borx
