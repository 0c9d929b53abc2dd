// Warnings carry fields; each face's words are made here, from them.
#include "texts/warnings.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace borx {
namespace {

// Builds a warning about the fixed file /m.bin. Fields that only some kinds use, such as Fault,
// Seconds and Threads, are left as LoadWarning makes them, so a test that needs them sets them on
// the result.
LoadWarning Made(LoadWarningKind kind, std::optional<Error> cause = {}) {
  LoadWarning w;
  w.Kind = kind;
  w.File = "/m.bin";
  w.Cause = std::move(cause);
  return w;
}

// A damage fault at a fixed place, so that rows differ only in field, problem and numbers. A
// problem whose words carry no number, such as NaN, leaves value and limit at 0, and neither is
// printed.
CacheFault Damaged(CacheField field, CacheProblem problem, long long value = 0,
                   long long limit = 0) {
  // The values go by position: 0 stands where the CannotOpen row puts its errno, and 12 is the
  // offset that the expected texts give as "byte 12".
  return {CacheFault::Kind::Damaged, 0, 12, field, problem, value, limit};
}

// Each face words a load's warning wholly in its language, the reasons and
// the system's own texts included.
TEST(Warnings, AreWordedForEachFaceFromTheirFields) {
  LoadWarning damaged = Made(LoadWarningKind::CacheNotUsed);
  // The value 3 is the count of bytes left, which ends the text as "(3 bytes left)" or "(quedan 3
  // bytes)".
  damaged.Fault = Damaged(CacheField::Marker, CacheProblem::MissingData, 3);
  LoadWarning changed = Made(LoadWarningKind::CacheNotUsed);
  changed.Fault = CacheFault{CacheFault::Kind::Changed};
  LoadWarning cacheAhead = Made(LoadWarningKind::CacheInTheFuture);
  // One second short of an hour, and below exactly one day: both are expected in plain seconds,
  // with no change to larger units.
  cacheAhead.Seconds = 3599;
  LoadWarning textAhead = Made(LoadWarningKind::TextInTheFuture);
  // This kind is about the model's text, so the cache name set by Made is replaced.
  textAhead.File = "/m.txt";
  textAhead.Seconds = 86400;
  LoadWarning threads = Made(LoadWarningKind::ThreadsNotStarted);
  threads.File.clear();
  // One thread started of four wanted, with the reason held as ready text. The Spanish row
  // therefore keeps that reason in English, while the ENOSPC row, which carries a number, gets a
  // Spanish one.
  threads.Threads = {1, 4, "Resource temporarily unavailable"};
  const struct {
    // Rows hold copies, so damaged, changed and cacheAhead can still be used after the table.
    LoadWarning Warning;
    std::string English;
    std::string Spanish;
  } rows[] = {
      {damaged,
       "/m.bin: cache not used: Damaged or incomplete model cache, byte 12: marker: data "
       "missing (3 bytes left)",
       "no se usó la caché /m.bin: Caché de modelo dañada o incompleta, byte 12: marca: faltan "
       "datos (quedan 3 bytes)"},
      {Made(LoadWarningKind::CacheNotUsed,
            Error(N_("BORX model error, row: %1$s of the state reducer has a null norm."), {"1"})),
       "/m.bin: cache not used: BORX model error, row: 1 of the state reducer has a null norm.",
       "no se usó la caché /m.bin: Error de modelo BORX, la fila: 1 del redutor de estado tiene "
       "norma nula."},
      {Made(LoadWarningKind::CacheNotWritten,
            FileError(N_("Cannot create file \"%1$s\": %2$s"), "/m.bin.tmp", ENOSPC)),
       "/m.bin: cache not written: Cannot create file \"/m.bin.tmp\": No space left on device",
       "no se escribió la caché /m.bin: No se puede crear el archivo \"/m.bin.tmp\": No queda "
       "espacio en el dispositivo"},
      {Made(LoadWarningKind::CacheIsModel),
       "/m.bin: cache not written: it is the model file itself",
       "no se escribió la caché /m.bin: es el propio archivo del modelo"},
      {Made(LoadWarningKind::CacheSampleTooWide, RangeError()),
       "/m.bin: cache not written: a sample does not fit its 16-bit code (Range check error)",
       "no se escribió la caché /m.bin: una muestra no cabe en su código de 16 bits (Error de "
       "comprobación de rango)"},
      // #47
      {changed, "/m.bin: cache not used: it changed while it was read",
       "no se usó la caché /m.bin: cambió mientras se leía"},
      {cacheAhead, "/m.bin: cache not used: it is dated 3599 s after the current time",
       "no se usó la caché /m.bin: su fecha es 3599 s posterior a la hora actual"},
      {textAhead,
       "/m.txt: the model file is dated 86400 s after the current time: no cache can serve it "
       "until then",
       "la fecha del archivo del modelo /m.txt es 86400 s posterior a la hora actual: ninguna "
       "caché puede servirlo hasta entonces"},
      {Made(LoadWarningKind::TextChangedWhileCacheWritten),
       "/m.bin: cache not written: the model file changed while the cache was written",
       "no se escribió la caché /m.bin: el archivo del modelo cambió mientras se escribía"},
      {threads, "only 1 of 4 threads could be started (Resource temporarily unavailable)",
       "solo se pudieron iniciar 1 de 4 hilos (Resource temporarily unavailable)"},
  };
  for (const auto& row : rows) {
    // With no language given, the words are English.
    EXPECT_EQ(WarningText(row.Warning), row.English);
    EXPECT_EQ(WarningText(row.Warning, Language::Spanish), row.Spanish);
  }
  // Python's warning names its file apart.
  EXPECT_EQ(WarningMessage(damaged),
            "cache not used: Damaged or incomplete model cache, byte 12: marker: data missing (3 "
            "bytes left)");
  // The Spanish sentence has the file in its middle, "la caché /m.bin:", so leaving it out is more
  // than cutting a prefix as in English: the colon must close up to "la caché:".
  EXPECT_EQ(WarningMessage(damaged, Language::Spanish),
            "no se usó la caché: Caché de modelo dañada o incompleta, byte 12: marca: faltan datos "
            "(quedan 3 bytes)");
  EXPECT_EQ(WarningMessage(changed), "cache not used: it changed while it was read");
  EXPECT_EQ(WarningMessage(cacheAhead, Language::Spanish),
            "no se usó la caché: su fecha es 3599 s posterior a la hora actual");
}

// Faults in opening give only a reason, from the errno or from the kind itself. Damage gives the
// byte, then the field, then the problem with its numbers. CacheField::None drops the field, so
// "byte 12:" is followed directly by "sample not finite". The EmptyRows row is the one that prints
// both numbers, 70000 against the limit of 65536.
TEST(Warnings, ACacheFaultIsWordedFromWhereAndWhatIsWrong) {
  const struct {
    CacheFault Fault;
    std::string English;
    std::string Spanish;
  } rows[] = {
      {{CacheFault::Kind::CannotOpen, EACCES},
       "Cannot open the cache: Permission denied",
       "No se puede abrir la caché: Permiso denegado"},
      {{CacheFault::Kind::NotRegular},
       "Cannot open the cache: it is not a regular file",
       "No se puede abrir la caché: no es un archivo regular"},
      {Damaged(CacheField::SeriesCount, CacheProblem::OutOfRange, 0),
       "Damaged or incomplete model cache, byte 12: series count out of range (0)",
       "Caché de modelo dañada o incompleta, byte 12: número de series fuera de rango (0)"},
      {Damaged(CacheField::NColsA, CacheProblem::NegativeCount, -5),
       "Damaged or incomplete model cache, byte 12: NCOLSA: negative count (-5)",
       "Caché de modelo dañada o incompleta, byte 12: NCOLSA: cantidad negativa (-5)"},
      {Damaged(CacheField::RowOfB, CacheProblem::NaN),
       "Damaged or incomplete model cache, byte 12: row of B: NaN",
       "Caché de modelo dañada o incompleta, byte 12: fila de B: NaN"},
      {Damaged(CacheField::None, CacheProblem::NonFiniteSample),
       "Damaged or incomplete model cache, byte 12: sample not finite",
       "Caché de modelo dañada o incompleta, byte 12: muestra no finita"},
      {Damaged(CacheField::None, CacheProblem::EmptyRows, 70000, 65536),
       "Damaged or incomplete model cache, byte 12: rows without columns: 70000 (the limit is "
       "65536)",
       "Caché de modelo dañada o incompleta, byte 12: filas sin columnas: 70000 (el límite es "
       "65536)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CacheFaultText(row.Fault), row.English);
    EXPECT_EQ(CacheFaultText(row.Fault, Language::Spanish), row.Spanish);
    // The error of a cache read alone says the same.
    EXPECT_EQ(Describe(CacheError(row.Fault), Language::Spanish).Message, row.Spanish);
  }
}

// The two flags choose the sentence: both give "from -3.5 to 40", the first alone "down to", the
// second alone "up to". The numbers are not compared again: the second row holds 40 against an
// axis ending at 35, yet its second flag is false and 40 goes unmentioned.
TEST(Warnings, ValuesOutsideAnAxisAreOneTextInEitherLanguage) {
  const struct {
    // After the flags come the lowest and highest values, then the axis ends. Values are expected
    // with six significant digits and no padding zeros: -2.253921 becomes -2.25392, 1.2089071
    // becomes 1.20891, and 40 stays 40.
    AxisWarning Warning;
    std::string English;
    std::string Spanish;
  } rows[] = {
      {{ProfileChart::Annual, true, true, -3.5, 40, 0, 35},
       "annual chart: values from -3.5 to 40 lie outside its y axis (0 to 35)",
       "gráfico anual: valores de -3.5 a 40 quedan fuera de su eje y (0 a 35)"},
      {{ProfileChart::Seasonal, true, false, -2.253921, 40, 0, 35},
       "seasonal chart: values down to -2.25392 lie below its y axis (0 to 35)",
       "gráfico estacional: valores hasta -2.25392 quedan por debajo de su eje y (0 a 35)"},
      {{ProfileChart::Seasonal, false, true, 0, 1.2089071, 0, 1},
       "seasonal chart: values up to 1.20891 lie above its y axis (0 to 1)",
       "gráfico estacional: valores hasta 1.20891 quedan por encima de su eje y (0 a 1)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WarningText(row.Warning), row.English);
    // The decimal sign stays a point in Spanish too, so the figures match the English ones.
    EXPECT_EQ(WarningText(row.Warning, Language::Spanish), row.Spanish);
  }
}

}  // namespace
}  // namespace borx
