#include <QApplication>
#include <gtest/gtest.h>

// Qt and the font libraries keep some memory for the life of the process; leak reports of the
// widget tests would be noise. The plain rule tests keep leak detection.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
