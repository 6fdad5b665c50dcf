// Reading and writing a document of about 1 MB of RTF: formatted paragraphs,
// bullets, a table every 50 paragraphs, non-Latin text and a picture.
#include "platform/widgets/richtextbox.h"
#include "platform/gui/rtfreader.h"
#include "platform/gui/rtfwriter.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Builds the input as one RTF string. The size is tested before each round, so the result passes
// 1,048,576 bytes by at most one round's text plus the closing brace.
QByteArray makeDocument()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
                     "{\\f2\\fcharset2 Symbol;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue192;}\r\n";
    // The goal sizes are in twips, 15 to a pixel at 96 dpi: 64 x 15 = 960 and 48 x 15 = 720, so
    // the picture keeps its pixel size.
    rtf += "{\\pict\\pngblip\\picwgoal960\\pichgoal720 " + png.toHex() + "}\\par\r\n";
    int paragraph = 0;
    while (rtf.size() < 1024 * 1024) {
        ++paragraph;
        // The order of the tests decides shared multiples: paragraph 350 becomes a table although
        // 7 and 5 divide it too, and 35 becomes a bullet, not a centred line. A table round uses
        // up its number, so "Paragraph 49" is followed by "Paragraph 51".
        if (paragraph % 50 == 0) {
            rtf += "\\trowd\\trgaph75\\cellx3000\\cellx6000\\cellx9000\r\n";
            for (int row = 0; row < 4; ++row)
                rtf += "\\pard\\intbl{\\b cell A" + QByteArray::number(row) + "}\\cell cell B\\cell caf\\'e9\\cell\\row\r\n";
            rtf += "\\pard ";
            continue;
        }
        if (paragraph % 7 == 0)
            rtf += "\\pard{\\pntext\\f2\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb\\'b7}}\\fi-360\\li360 ";
        else if (paragraph % 5 == 0)
            rtf += "\\pard\\qc ";
        else
            rtf += "\\pard ";
        rtf += "Paragraph " + QByteArray::number(paragraph)
               + " has {\\b bold}, {\\i italic}, {\\ul underlined} and {\\cf1 red} words, "
                 "{\\f1\\fs28 a larger serif run}, an escaped \\{brace\\} and caf\\'e9 "
                 "with \\u945?\\u946?\\u947? Greek and {\\up6 raised} text.\\par\r\n";
    }
    rtf += "}";
    return rtf;
}

const QByteArray& document()
{
    // Built on the first call and shared by all the benchmarks. Each calls this before its timed
    // loop, so building the text is never measured.
    static const QByteArray rtf = makeDocument();
    return rtf;
}

void BM_ReadRtf(benchmark::State& state)
{
    const QByteArray& rtf = document();
    for (auto _ : state) {
        QTextDocument doc;
        platform::RtfReader::read(rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& state)
{
    // The document is read once, outside the timing. The rate counts the bytes written, not the
    // size of the source text.
    QTextDocument doc;
    platform::RtfReader::read(document(), &doc);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = platform::RtfWriter::write(doc);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

// The control: replacing its whole document (TextRTF) and reading the plain
// text with its positions (Text).
void BM_RichTextBoxLoad(benchmark::State& state)
{
    // The text is pure ASCII, since accents and Greek are escapes and the picture is hex, so one
    // character here equals one byte and rtf.size() serves as the byte count below.
    const QString rtf = QString::fromLatin1(document());
    platform::RichTextBox box;
    box.resize(800, 600);
    for (auto _ : state) {
        box.setTextRTF(rtf);
        benchmark::DoNotOptimize(box.Text().size());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RichTextBoxLoad)->Unit(benchmark::kMillisecond);

void BM_RichTextBoxFindAll(benchmark::State& state)
{
    platform::RichTextBox box;
    box.setTextRTF(QString::fromLatin1(document()));
    for (auto _ : state) {
        int count = 0;
        int at = 0;
        while ((at = box.Find(QStringLiteral("serif"), at, -1, platform::RichTextBox::NoHighlight)) >= 0) {
            ++count;
            // Stepping past the hit keeps the next search from starting on it again; a negative
            // result ends the loop.
            ++at;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_RichTextBoxFindAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. The final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
