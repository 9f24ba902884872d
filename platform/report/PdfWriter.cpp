/*
 * Turns a prepared report into PDF bytes without Qt's own PDF writer. WriteDirectPdf holds the
 * font cache's mutex while Build numbers the objects, Page translates prepared operations into a
 * content stream, and WritePage stores that stream compressed, either inline or after helper
 * threads have deflated it. Fonts are written after the pages, when the glyphs taken are known,
 * and the cross-reference table comes last because it needs the objects' offsets. Faces, encoded
 * images, font subsets and one deflate state are kept for the process and rely on that mutex.
 * Anything the writer cannot reproduce makes Page return false, which abandons the whole document.
 */
#include "platform/report/PdfWriter.h"

#include "platform/report/Barcode.h"
#include "platform/report/Fonts.h"
#include "platform/report/PreparedReport.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QPageSize>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <condition_variable>
#include <zlib.h>

namespace report {

namespace {

// ------------------------------------------------------------ bytes

quint16 U16(const QByteArray &b, int at) { return quint16((uchar(b[at]) << 8) | uchar(b[at + 1])); }
// Signed view of the same two bytes, for values that may lie below zero such as a descent or the
// contour count of a composite glyph: 0xFFFF gives -1.
qint16 I16(const QByteArray &b, int at) { return qint16(U16(b, at)); }
quint32 U32(const QByteArray &b, int at) { return (quint32(U16(b, at)) << 16) | U16(b, at + 2); }
// Overwrites in place, so both bytes must already exist, and bits above the low 16 are dropped.
// Add16 is the counterpart that lengthens the array.
void Put16(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void Add16(QByteArray &b, quint32 v)
{
    b += char(v >> 8);
    b += char(v);
}
void Add32(QByteArray &b, quint32 v)
{
    Add16(b, v >> 16);
    Add16(b, v & 0xFFFF);
}

// Bytes of a file or a content stream, grown by doubling and kept between
// pages: a page's content is written into the space the last one left.
class Bytes {
public:
    Bytes() = default;
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    ~Bytes() { std::free(m_data); }

    const char *data() const { return m_data; }
    char *data() { return m_data; }
    qsizetype size() const { return qsizetype(m_size); }
    void clear() { m_size = 0; }
    void reserve(size_t capacity)
    {
        if (capacity > m_capacity)
            Grow(capacity);
    }
    // Room for n more bytes, counted as written.
    char *Extend(size_t n)
    {
        if (m_size + n > m_capacity)
            Grow(m_size + n);
        // The pointer holds until the next growth, since Grow may move the block. The bytes are
        // uninitialised: the caller fills them or cuts them off with Truncate.
        char *at = m_data + m_size;
        m_size += n;
        return at;
    }
    // Drops a reserved tail that was not used, so n must not exceed the current size: nothing is
    // allocated here. DeflateWith reserves the worst case and then cuts back to the real length.
    void Truncate(size_t n) { m_size = n; }
    // The source must lie outside this buffer, because Extend may move the block before the copy
    // is made.
    void append(const char *bytes, qsizetype n) { std::memcpy(Extend(size_t(n)), bytes, size_t(n)); }
    Bytes &operator+=(char c)
    {
        *Extend(1) = c;
        return *this;
    }
    // Stops at the terminating zero. Data that may hold zero bytes goes through append or the
    // single-character operator, as in AppendGlyph.
    Bytes &operator+=(const char *text)
    {
        append(text, qsizetype(std::strlen(text)));
        return *this;
    }
    Bytes &operator+=(const QByteArray &b)
    {
        append(b.constData(), b.size());
        return *this;
    }

private:
    void Grow(size_t needed)
    {
        // An empty buffer starts from 4096, so a first request for 10000 bytes yields a capacity
        // of 16384.
        size_t capacity = std::max<size_t>(m_capacity * 2, 4096);
        while (capacity < needed)
            capacity *= 2;
        // The result goes to its own variable because a failed realloc leaves the old block
        // allocated: m_data still owns it and the destructor frees it.
        char *grown = static_cast<char *>(std::realloc(m_data, capacity));
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
        m_capacity = capacity;
    }
    char *m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

// Decimal digits of v, most significant first, ending at end; returns the first.
char *Digits(char *end, quint64 v)
{
    // The test comes after the first digit, so zero still gives "0".
    do {
        *--end = char('0' + v % 10);
        v /= 10;
    } while (v);
    return end;
}

template <class B> void Int(B &b, qint64 v)
{
    char tmp[24];
    char *end = tmp + sizeof tmp;
    // The magnitude is negated as unsigned, because the smallest qint64 has no positive signed
    // counterpart.
    char *first = Digits(end, v < 0 ? quint64(0) - quint64(v) : quint64(v));
    if (v < 0)
        *--first = '-';
    b.append(first, qsizetype(end - first));
}

// A number rounded to the given decimals, without trailing zeros; text
// positions need six, as Qt places glyphs on a grid of 1/64 pixel.
template <class B> void Num(B &b, double v, int decimals = 4)
{
    static constexpr qint64 kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const qint64 scale = kScale[decimals];
    // Working on a scaled integer keeps exponents out of the text, which PDF numbers do not allow.
    // The sign is taken after rounding, so -0.00001 with four decimals gives "0" and not "-0".
    qint64 n = std::llround(v * double(scale));
    const bool negative = n < 0;
    if (negative)
        n = -n;
    char tmp[40];
    char *end = tmp + sizeof tmp;
    qint64 frac = n % scale;
    int len = decimals;
    // With four decimals 0.05 becomes n = 500: two zeros are stripped here, leaving frac = 5 and
    // len = 2.
    while (len > 0 && frac % 10 == 0 && frac != 0) {
        frac /= 10;
        --len;
    }
    if (frac != 0) {
        // Running to len rather than until frac is used up restores the zeros after the point:
        // frac = 5 with len = 2 gives ".05".
        for (int i = 0; i < len; ++i) {
            *--end = char('0' + frac % 10);
            frac /= 10;
        }
        *--end = '.';
    }
    char *first = Digits(end, quint64(n / scale));
    if (negative)
        *--first = '-';
    b.append(first, qsizetype(tmp + sizeof tmp - first));
}

// PDF puts operands before their operator: {10, 20} with "m" gives the line "10 20 m".
template <class B> void Nums(B &b, std::initializer_list<double> values, const char *op)
{
    for (double v : values) {
        Num(b, v);
        b += ' ';
    }
    b += op;
    b += '\n';
}

// A stream compressed with a deflate state of its own, reset first; the
// compressed bytes replace what out held. False when zlib fails.
bool DeflateWith(z_stream &z, const char *data, qsizetype size, Bytes &out)
{
    if (deflateReset(&z) != Z_OK)
        return false;
    out.clear();
    // With room for deflateBound bytes, one deflate call with Z_FINISH can take the whole input,
    // so no loop is needed and any result but Z_STREAM_END counts as failure.
    const size_t bound = deflateBound(&z, uLong(size));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef *>(out.Extend(bound));
    z.avail_out = uInt(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return false;
    // deflateReset zeroed total_out, so it is the length of this stream alone.
    out.Truncate(size_t(z.total_out));
    return true;
}

[[noreturn]] void CompressionFailed() { throw rtl::Exception(QStringLiteral("Falha ao compactar o PDF.")); }

// One deflate state for the process, reset between streams: setting one up
// costs more than compressing a page.
void Deflate(const char *data, qsizetype size, Bytes &out)
{
    // This state is shared and has no lock of its own: callers run on the thread that holds the
    // font cache's mutex. The helper threads use states of their own through DeflateWith.
    static z_stream z{};
    static const bool ready = deflateInit(&z, Z_BEST_SPEED) == Z_OK;
    if (!ready || !DeflateWith(z, data, size, out))
        CompressionFailed();
}

// The contents of a document of many pages are compressed by a few threads
// beside the one that lays them out, which writes each page once its
// content is compressed, in page order.
class Compressors {
public:
    // From Submit until done is set, a job belongs to a worker and the laying-out thread must
    // leave it alone. Outside that span it belongs to the laying-out thread, which fills content
    // and later writes deflated.
    struct Job {
        Bytes content, deflated;
        int pageObj = 0, contentObj = 0;
        double width = 0, height = 0;
        bool done = false, failed = false;
    };

    explicit Compressors(int threads)
    {
        // The threads start in the constructor's body, after all members exist. The mutex and
        // queue they use are declared after m_threads, so starting them in the initialiser list
        // would be too early.
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Work(); });
    }
    ~Compressors()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex so that a worker which has just tested its wait condition cannot
            // miss the change and sleep through the notification.
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    Compressors(const Compressors &) = delete;
    Compressors &operator=(const Compressors &) = delete;

    // A job to fill: a fresh one, or the oldest once finished, handed to
    // finish first (it writes that job's page).
    template <class Finish> Job &Next(Finish &&finish)
    {
        // At most two jobs per thread are out, one in work and one waiting, which bounds the
        // memory used. With three threads the seventh call waits for the first page. The job
        // returned must be submitted before its turn as the oldest comes, or Wait would not end.
        if (m_pending.size() < m_threads.size() * 2) {
            m_pending.push_back(std::make_unique<Job>());
            return *m_pending.back();
        }
        std::unique_ptr<Job> oldest = std::move(m_pending.front());
        m_pending.pop_front();
        Wait(*oldest);
        finish(*oldest);
        // The written job goes to the back as the newest one, and its buffers keep their capacity
        // for the next page.
        m_pending.push_back(std::move(oldest));
        return *m_pending.back();
    }
    void Submit(Job &job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A reused job still carries done from its previous page. Without the reset, Wait
            // would return before the new content was compressed.
            job.done = job.failed = false;
            m_queue.push_back(&job);
        }
        m_wake.notify_one();
    }
    // The jobs still out, in the order they were handed in.
    template <class Finish> void Drain(Finish &&finish)
    {
        // Waiting on the front job keeps the pages in order even when a later one finishes first.
        // Each job still pending must have been submitted.
        while (!m_pending.empty()) {
            std::unique_ptr<Job> oldest = std::move(m_pending.front());
            m_pending.pop_front();
            Wait(*oldest);
            finish(*oldest);
        }
    }

private:
    void Wait(Job &job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Seeing done under the mutex also makes the worker's writes to deflated visible to this
        // thread.
        m_finished.wait(lock, [&] { return job.done; });
    }
    void Work()
    {
        z_stream z{};
        const bool ready = deflateInit(&z, Z_BEST_SPEED) == Z_OK;
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                // An empty queue after waking means stop was asked. Jobs still queued at that
                // moment are worked off first, and they stay alive because the destructor joins
                // before m_pending goes.
                if (m_queue.empty())
                    break;
                job = m_queue.front();
                m_queue.pop_front();
            }
            // Compression runs outside the lock, so the workers proceed side by side. Failure is
            // recorded in the job instead of thrown, as an exception leaving a thread would end
            // the process; WritePage raises it on the laying-out thread.
            const bool ok = ready && DeflateWith(z, job->content.data(), job->content.size(), job->deflated);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                job->failed = !ok;
                job->done = true;
            }
            m_finished.notify_all();
        }
        if (ready)
            deflateEnd(&z);
    }

    std::vector<std::thread> m_threads;
    // Held by pointer so that a job's address stays fixed while it moves through the deque:
    // m_queue and the reference Page fills both point at it.
    std::deque<std::unique_ptr<Job>> m_pending;  // handed in, not yet written
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::deque<Job *> m_queue;
    bool m_stop = false;
};

// For whole blobs such as image pixels, font subsets and character maps. It uses the shared state
// above, so the same locking applies.
QByteArray Deflate(const QByteArray &data)
{
    Bytes out;
    Deflate(data.constData(), data.size(), out);
    return QByteArray(out.data(), out.size());
}

// ------------------------------------------------------------ fonts

// A TrueType face as read once per process: the tables a subset is cut
// from and the figures of its descriptor.
struct Face {
    // Stays false when a table is missing or too short. Such a face remains in the cache, but
    // FontCache hands out no font that uses it.
    bool ok = false;
    QByteArray head, hhea, maxp, hmtx, glyf;
    // The glyphs' hinting programs call into these; a renderer that runs
    // them needs them in the subset too.
    QByteArray cvt, fpgm, prep;
    std::vector<quint32> offsets;  // numGlyphs + 1 glyph offsets into glyf
    int glyphs = 0, hMetrics = 0, unitsPerEm = 1000;
    double ascent = 0, descent = 0, bbox[4] = {0, 0, 0, 0};
    QByteArray name;  // PostScript-style name, without spaces

    explicit Face(const QRawFont &raw)
    {
        head = raw.fontTable("head");
        hhea = raw.fontTable("hhea");
        maxp = raw.fontTable("maxp");
        hmtx = raw.fontTable("hmtx");
        glyf = raw.fontTable("glyf");
        cvt = raw.fontTable("cvt ");
        fpgm = raw.fontTable("fpgm");
        prep = raw.fontTable("prep");
        const QByteArray loca = raw.fontTable("loca");
        // These minimum sizes cover the fixed offsets read below, such as head 50 and hhea 34, so
        // the reads need no checks of their own. A font without glyf outlines stops here as well.
        if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || glyf.isEmpty() || loca.isEmpty())
            return;
        unitsPerEm = U16(head, 18);
        glyphs = U16(maxp, 4);
        hMetrics = U16(hhea, 34);
        // Selects the loca format: four-byte offsets, or two-byte ones that store half the value,
        // so that a stored 0x0100 means byte 512.
        const bool longOffsets = I16(head, 50) == 1;
        // The first hMetrics glyphs have four bytes in hmtx and the rest two, while loca has one
        // entry more than there are glyphs, so that the last glyph has an end.
        if (unitsPerEm == 0 || hMetrics == 0 || hmtx.size() < hMetrics * 4 + (glyphs - hMetrics) * 2
            || loca.size() < (glyphs + 1) * (longOffsets ? 4 : 2))
            return;
        offsets.resize(size_t(glyphs) + 1);
        for (int g = 0; g <= glyphs; ++g)
            offsets[size_t(g)] = longOffsets ? U32(loca, g * 4) : quint32(U16(loca, g * 2)) * 2;
        if (offsets.back() > quint32(glyf.size()))
            return;
        // Descriptor figures are in thousandths of the em: with 2048 units per em, an ascent of
        // 1854 becomes about 905.27.
        const double unit = 1000.0 / unitsPerEm;
        for (int i = 0; i < 4; ++i)
            bbox[i] = I16(head, 36 + 2 * i) * unit;
        ascent = I16(hhea, 4) * unit;
        descent = I16(hhea, 6) * unit;
        QString n = raw.familyName().remove(QLatin1Char(' '));
        const QString style = raw.styleName().remove(QLatin1Char(' '));
        if (!style.isEmpty() && style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) != 0)
            n += QLatin1Char('-') + style;
        // A PDF name cannot hold delimiters, spaces or control characters as they stand, so those
        // are dropped, along with anything outside ASCII.
        for (QChar c : n)
            if (c.unicode() > 32 && c.unicode() < 127 && !QByteArrayLiteral("()<>[]{}/%#").contains(char(c.unicode())))
                name += char(c.unicode());
        ok = true;
    }

    QByteArray Glyph(quint32 g) const
    {
        // The length is the distance to the next offset, and it is zero for glyphs without an
        // outline, such as a space. The result is a copy, which Subset can renumber without
        // touching the face.
        return glyf.mid(int(offsets[g]), int(offsets[g + 1] - offsets[g]));
    }

    // Glyphs a composite glyph is built from.
    template <class F> void ForEachComponent(QByteArray &data, F &&fn) const
    {
        // A negative contour count marks a composite. Its component records follow the ten-byte
        // glyph header.
        if (data.size() < 10 || I16(data, 0) >= 0)
            return;
        int at = 10;
        for (;;) {
            if (at + 4 > data.size())
                return;
            const quint16 flags = U16(data, at);
            // The callback gets the position of the component's glyph number, so that Use can read
            // it and Subset can overwrite it.
            fn(data, at + 2);
            // Flags and glyph number take four bytes, then come the offsets as words or bytes,
            // then an optional scale of one, two or four values. Flags 0x0021 mean word offsets
            // and another record, so the position goes from 10 to 18.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008) at += 2;
            else if (flags & 0x0040) at += 4;
            else if (flags & 0x0080) at += 8;
            if (!(flags & 0x0020))
                return;
        }
    }

    std::pair<quint16, qint16> Metric(quint32 g) const
    {
        // Glyphs from hMetrics on share the last advance in the table and store just their own
        // left bearing.
        if (int(g) < hMetrics)
            return {U16(hmtx, int(g) * 4), I16(hmtx, int(g) * 4 + 2)};
        return {U16(hmtx, (hMetrics - 1) * 4), I16(hmtx, hMetrics * 4 + (int(g) - hMetrics) * 2)};
    }
};

// A glyph as Qt lays it out: cmap look-up, no shaping (kerning is off in
// report fonts), advance on the 1/64-pixel grid of the font's pixel size.
struct GlyphInfo {
    quint32 glyph = 0;
    double advance = 0;
    // Separates a character not yet looked up from one looked up without success, which keeps
    // glyph 0.
    bool known = false;
};

// A report font at the pixel size Qt draws it with on a 96-dpi page.
struct SizedFont {
    // Null when the font cannot be written directly. Lookup needs it set, and Document::Font
    // checks that before handing the font on.
    const Face *face = nullptr;
    QRawFont raw;
    double pixelSize = 0;
    double ascent = 0;
    std::array<GlyphInfo, 256> latin{};
    QHash<char16_t, GlyphInfo> others;

    // False for what Qt would not draw as this face's glyph of the
    // character: control and combining characters, surrogates, missing glyphs.
    bool Lookup(QChar c, GlyphInfo &out)
    {
        // Slots are filled on first use. The array serves Latin text without hashing, and failures
        // are remembered too, so a character that cannot be drawn is not looked up again.
        GlyphInfo *slot = nullptr;
        if (c.unicode() < 256) {
            slot = &latin[c.unicode()];
        } else {
            auto it = others.find(c.unicode());
            if (it == others.end())
                it = others.insert(c.unicode(), GlyphInfo{});
            slot = &*it;
        }
        if (!slot->known) {
            const QChar::Category cat = c.category();
            const bool drawable = c.unicode() >= 32 && !c.isSurrogate() && cat != QChar::Other_Control
                                  && cat != QChar::Other_Format && cat != QChar::Other_NotAssigned
                                  && cat != QChar::Mark_NonSpacing && cat != QChar::Mark_Enclosing
                                  && cat != QChar::Mark_SpacingCombining && cat != QChar::Separator_Line
                                  && cat != QChar::Separator_Paragraph;
            quint32 g = 0;
            int n = 1;
            if (drawable && raw.glyphIndexesForChars(&c, 1, &g, &n) && n == 1 && g != 0 && int(g) < face->glyphs) {
                QPointF adv;
                raw.advancesForGlyphIndexes(&g, &adv, 1);
                slot->glyph = g;
                slot->advance = adv.x();
            }
            slot->known = true;
        }
        out = *slot;
        return slot->glyph != 0;
    }
};

// Faces and sized fonts live for the process: reading a face's tables and
// resolving a font cost more than writing a boleto.
class FontCache {
public:
    // Taken by WriteDirectPdf for the whole build, not inside Sized, as the SizedFont objects
    // returned are changed by Lookup long after Sized has returned.
    std::mutex lock;

    SizedFont *Sized(const QFont &font)
    {
        // One entry per font key. Equal fonts therefore yield the same pointer, which
        // Document::Font relies on to share a resource.
        const QString key = font.key();
        auto it = m_sized.find(key);
        if (it != m_sized.end())
            return it->second.get();
        auto sized = std::make_unique<SizedFont>();
        const QFont onPage(font, DesignDevice());
        sized->raw = QRawFont::fromFont(onPage);
        // A style the family lacks is synthesised by Qt, not drawn by a face;
        // glyphs are placed unkerned and undecorated, so any other font is
        // left to Qt's writer.
        const bool plain = !font.kerning() && !font.underline() && !font.strikeOut() && !font.overline()
                           && font.letterSpacing() == 0 && font.wordSpacing() == 0
                           && font.capitalization() == QFont::MixedCase
                           && (font.stretch() == QFont::AnyStretch || font.stretch() == QFont::Unstretched);
        // Compares what was asked for with the face that was found: if bold is requested and the
        // family supplies just a regular weight, the two differ and face stays null.
        const bool asked = plain && sized->raw.isValid() && font.bold() == (sized->raw.weight() >= QFont::DemiBold)
                           && font.italic() == (sized->raw.style() != QFont::StyleNormal);
        if (asked) {
            // Keyed by family and style without the size, so that fonts of 8 and 12 points share
            // one set of tables.
            const QString faceKey = sized->raw.familyName() + QLatin1Char('/') + sized->raw.styleName();
            auto f = m_faces.find(faceKey);
            if (f == m_faces.end())
                f = m_faces.emplace(faceKey, std::make_unique<Face>(sized->raw)).first;
            if (f->second->ok) {
                sized->face = f->second.get();
                sized->pixelSize = sized->raw.pixelSize();
                sized->ascent = sized->raw.ascent();
            }
        }
        // A font without a usable face is stored as well, so the checks above run once per key.
        // The object is held by pointer, which keeps its address stable for the documents that use
        // it.
        return m_sized.emplace(key, std::move(sized)).first->second.get();
    }

private:
    std::map<QString, std::unique_ptr<SizedFont>> m_sized;
    std::map<QString, std::unique_ptr<Face>> m_faces;
};

FontCache &Fonts()
{
    static FontCache cache;
    return cache;
}

// ------------------------------------------------------------ images

struct EncodedImage {
    qint64 key = 0;
    int width = 0, height = 0;
    bool gray = false;
    QByteArray pixels, alpha;  // deflated
};

// The marks and rules of a form repeat in every file: encoded once.
const EncodedImage &Encode(const QImage &image)
{
    static std::deque<EncodedImage> cache;
    // Copies of a QImage that share their data have the same cacheKey, and changing the pixels
    // gives a new one, so a hit means equal content.
    for (const EncodedImage &e : cache)
        if (e.key == image.cacheKey())
            return e;
    EncodedImage e;
    e.key = image.cacheKey();
    e.width = image.width();
    e.height = image.height();
    // When all pixels are grey, red, green and blue are equal, so the red byte alone is stored and
    // the image takes a third of the space before compression.
    e.gray = image.allGray();
    const bool alpha = image.hasAlphaChannel();
    // ARGB32 is not premultiplied, which suits a PDF soft mask: colours are stored at full
    // strength and the alpha goes into a separate plane.
    const QImage rgb = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray pixels, mask;
    pixels.reserve(e.width * e.height * (e.gray ? 1 : 3));
    for (int y = 0; y < e.height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < e.width; ++x) {
            const QRgb p = line[x];
            if (e.gray) {
                pixels += char(qRed(p));
            } else {
                pixels += char(qRed(p));
                pixels += char(qGreen(p));
                pixels += char(qBlue(p));
            }
            if (alpha)
                mask += char(qAlpha(p));
        }
    }
    e.pixels = Deflate(pixels);
    if (alpha)
        e.alpha = Deflate(mask);
    // The oldest entry makes room. The returned reference may therefore be dropped by a later
    // call, and ImageObject finishes with it before encoding another image.
    if (cache.size() >= 64)
        cache.pop_front();
    cache.push_back(std::move(e));
    return cache.back();
}

// ------------------------------------------------------------ document

// A face as one file uses it: the glyphs taken, renumbered in order of use.
struct FileFace {
    const Face *face = nullptr;
    // Entry 0 is the face's missing-glyph shape, which a TrueType font keeps at number 0. Real
    // glyphs thus start at 1, leaving 0 free to mean "not taken" in newGlyph.
    std::vector<quint32> oldGlyph{0};
    std::vector<char16_t> unicode{0};
    // By the face's glyph number: the subset's number, 0 while not taken.
    std::vector<quint16> newGlyph;
    int fileObj = 0, descriptorObj = 0, toUnicodeObj = 0;

    quint16 Use(quint32 g, char16_t c)
    {
        if (newGlyph.empty())
            newGlyph.assign(size_t(face->glyphs), 0);
        if (const quint16 taken = newGlyph[g]) {
            // Taken first as part of a composite, the glyph now has its character.
            if (!unicode[taken])
                unicode[taken] = c;
            return taken;
        }
        const quint16 n = quint16(oldGlyph.size());
        // Recorded before the components are visited, so a part that is met again resolves to its
        // number instead of being added twice.
        newGlyph[g] = n;
        oldGlyph.push_back(g);
        unicode.push_back(c);
        // Composite glyphs draw their parts: those go into the subset too.
        QByteArray data = face->Glyph(g);
        // If "é" is the first glyph taken, it gets number 1 and its parts, "e" and the accent, get
        // 2 and 3 with no character. A later plain "e" finds number 2 and fills in its character.
        face->ForEachComponent(data, [&](QByteArray &d, int at) {
            const quint32 part = U16(d, at);
            if (int(part) < face->glyphs)
                Use(part, 0);
        });
        return n;
    }

    QByteArray Subset() const;
};

QByteArray FileFace::Subset() const
{
    QByteArray glyf, loca, hmtx;
    // Glyphs are laid down in their new order. loca records where each one starts, and the entry
    // added after the loop closes the last one.
    for (quint32 old : oldGlyph) {
        Add32(loca, quint32(glyf.size()));
        QByteArray data = face->Glyph(old);
        // Component references still hold the face's numbers. Without this rewrite a composite
        // would draw whatever glyph has that number in the subset.
        face->ForEachComponent(data, [&](QByteArray &d, int at) {
            const quint32 part = U16(d, at);
            Put16(d, at, part < newGlyph.size() ? newGlyph[part] : 0);
        });
        glyf += data;
        while (glyf.size() % 4)
            glyf += '\0';
        const auto [advance, lsb] = face->Metric(old);
        // Each glyph gets a full advance and bearing pair, which is why the hhea count below
        // equals the number of glyphs.
        Add16(hmtx, advance);
        Add16(hmtx, quint16(lsb));
    }
    Add32(loca, quint32(glyf.size()));
    QByteArray head = face->head, hhea = face->hhea, maxp = face->maxp;
    // Clears the whole-file checksum adjustment in head. It must be zero while the sums are taken
    // and is filled in at the end.
    Put16(head, 8, 0);
    Put16(head, 10, 0);
    Put16(head, 50, 1);  // long loca offsets
    Put16(hhea, 34, quint32(oldGlyph.size()));
    Put16(maxp, 4, quint32(oldGlyph.size()));

    // In tag order, as the table directory asks.
    std::vector<std::pair<const char *, const QByteArray *>> tables;
    for (const auto &t : std::initializer_list<std::pair<const char *, const QByteArray *>>{
             {"cvt ", &face->cvt}, {"fpgm", &face->fpgm}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
             {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"prep", &face->prep}})
        if (!t.second->isEmpty())
            tables.push_back(t);
    const int count = int(tables.size());
    QByteArray out;
    Add32(out, 0x00010000);
    Add16(out, quint32(count));
    // The directory header wants the largest power of two not above the table count. Nine tables
    // give power 8 and log 3, so the three values written are 128, 3 and 16.
    int power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Add16(out, quint32(power * 16));
    Add16(out, quint32(log));
    Add16(out, quint32(count * 16 - power * 16));
    // Sums big-endian 32-bit words with natural overflow, and pads a short last word with zeros.
    auto checksum = [](const QByteArray &t) {
        quint32 sum = 0;
        for (int i = 0; i < t.size(); i += 4) {
            quint32 word = 0;
            for (int k = 0; k < 4; ++k)
                word = (word << 8) | (i + k < t.size() ? uchar(t[i + k]) : 0);
            sum += word;
        }
        return sum;
    };
    // Table data starts after the 12-byte header and 16 bytes per directory entry: 156 for nine
    // tables.
    quint32 offset = quint32(12 + 16 * count);
    int headAt = 0;
    for (const auto &[tag, data] : tables) {
        out.append(tag, 4);
        Add32(out, checksum(*data));
        Add32(out, offset);
        Add32(out, quint32(data->size()));
        // Offsets advance by the padded size while the entry keeps the true one. The loop below
        // must write the same tables in the same order with the same padding.
        offset += quint32((data->size() + 3) / 4 * 4);
    }
    for (const auto &[tag, data] : tables) {
        if (qstrcmp(tag, "head") == 0)
            headAt = int(out.size());
        out += *data;
        while (out.size() % 4)
            out += '\0';
    }
    // The file's sum plus the adjustment must equal the constant, so it is worked out last, over
    // the finished file with the field still zero.
    const quint32 adjustment = 0xB1B0AFBAu - checksum(out);
    Put16(out, headAt + 8, adjustment >> 16);
    Put16(out, headAt + 10, adjustment & 0xFFFF);
    return out;
}

// Files of one form take the same glyphs in the same order, one boleto
// after another: their subsets are cut and compressed once.
struct CompressedSubset {
    const Face *face = nullptr;
    std::vector<quint32> glyphs;
    // Size before compression, which the stream dictionary states as Length1.
    qsizetype length = 0;
    QByteArray data;
};

class SubsetCache {
public:
    const CompressedSubset &Of(const FileFace &face)
    {
        // The order of the glyphs is part of the match, since the page contents refer to them by
        // position. The characters are not: they affect just the ToUnicode map, which WriteFonts
        // builds for each file.
        for (const CompressedSubset &s : m_subsets)
            if (s.face == face.face && s.glyphs == face.oldGlyph)
                return s;
        const QByteArray subset = face.Subset();
        if (m_subsets.size() >= 64)
            m_subsets.pop_front();
        m_subsets.push_back({face.face, face.oldGlyph, subset.size(), Deflate(subset)});
        return m_subsets.back();
    }

private:
    std::deque<CompressedSubset> m_subsets;
};

SubsetCache &Subsets()
{
    static SubsetCache cache;
    return cache;
}

// One font resource: a face at one pixel size, so that its widths are the
// advances Qt uses at that size and every glyph lands where Qt puts it.
struct FileFont {
    SizedFont *sized = nullptr;
    FileFace *face = nullptr;
    int number = 0, obj = 0;
};

class Document {
public:
    // The file's bytes go to the device as they are made, a block at a time.
    Document(const PreparedReport &report, QIODevice &file, const QString &path)
        : m_report(report), m_file(file), m_path(path)
    {
    }

    bool Build();

private:
    // Reserves a number so that others can refer to it before it is written. Each number must go
    // through Begin before the cross-reference table is made, or its entry would hold offset 0.
    int NewObject()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size()) - 1;
    }
    void Begin(int obj)
    {
        // Position in the whole file: what Flush has already handed over plus what is still
        // buffered. An object must be finished before the next one begins, as both go to the same
        // buffer.
        m_offsets[size_t(obj)] = m_written + m_out.size();
        Int(m_out, obj);
        m_out += " 0 obj\n";
    }
    void Stream(int obj, const QByteArray &dict, const QByteArray &data) { Stream(obj, dict, data.constData(), data.size()); }
    void Stream(int obj, const QByteArray &dict, const char *data, qsizetype size)
    {
        Begin(obj);
        m_out += "<<";
        m_out += dict;
        m_out += "/Length ";
        // Counts the data as stored, compressed, without the line break written before endstream.
        Int(m_out, size);
        m_out += ">>\nstream\n";
        m_out.append(data, size);
        m_out += "\nendstream\nendobj\n";
    }
    void Dict(int obj, const QByteArray &body)
    {
        Begin(obj);
        m_out += body;
        m_out += "\nendobj\n";
    }
    static QByteArray Ref(int obj)
    {
        QByteArray r;
        Int(r, obj);
        r += " 0 R";
        return r;
    }

    FileFont *Font(int index);
    int ImageObject(int resource);
    bool Page(const PreparedPage &page, int pageObj, int contentObj);
    void WritePage(const Compressors::Job &job);
    void WriteFonts();

    const PreparedReport &m_report;
    void Flush()
    {
        // A short write is treated as failure, because the recorded offsets assume that all
        // earlier bytes reached the file.
        if (m_file.write(m_out.data(), m_out.size()) != m_out.size())
            throw rtl::Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_path));
        m_written += m_out.size();
        m_out.clear();
    }
    static constexpr qsizetype kBlock = qsizetype(256) << 10;
    static constexpr int kPagesForHelpers = 16, kMostHelpers = 3;

    QIODevice &m_file;
    const QString &m_path;
    qint64 m_written = 0;  // bytes already given to the file
    Bytes m_out;           // the bytes after those
    Compressors::Job m_page;                    // the page being written, without helpers
    std::unique_ptr<Compressors> m_compressors;  // helpers of a document of many pages
    // Indexed by object number. Entry 0 stands for the head of the free list, so the first number
    // handed out is 1.
    std::vector<qint64> m_offsets{0};
    std::vector<FileFont *> m_byIndex;
    // Deques, because m_byIndex and Content keep pointers to fonts and fonts keep pointers to
    // faces: appending to a deque does not move its elements.
    std::deque<FileFont> m_fonts;
    std::deque<FileFace> m_faces;
    std::map<int, int> m_images;  // resource -> XObject
    std::vector<QByteArray> m_subsetNames;  // per face
    int m_resourcesObj = 0;
};

FileFont *Document::Font(int index)
{
    if (index < 0 || index >= int(m_byIndex.size()))
        return nullptr;
    if (m_byIndex[size_t(index)])
        return m_byIndex[size_t(index)];
    // Null for a font without a usable face, which makes Page give up on the document.
    SizedFont *sized = Fonts().Sized(m_report.Font(index));
    if (!sized->face)
        return nullptr;
    // Two indices of the report may resolve to the same sized font; they then share one resource
    // name.
    for (FileFont &f : m_fonts)
        if (f.sized == sized)
            return m_byIndex[size_t(index)] = &f;
    FileFace *face = nullptr;
    for (FileFace &f : m_faces)
        if (f.face == sized->face)
            face = &f;
    if (!face) {
        m_faces.emplace_back();
        face = &m_faces.back();
        face->face = sized->face;
    }
    // Just the number is reserved here. The font object follows in WriteFonts, once all pages have
    // taken their glyphs.
    m_fonts.push_back(FileFont{sized, face, int(m_fonts.size()) + 1, NewObject()});
    return m_byIndex[size_t(index)] = &m_fonts.back();
}

int Document::ImageObject(int resource)
{
    // An image placed several times is stored once per file, and later uses refer to the same
    // object.
    auto it = m_images.find(resource);
    if (it != m_images.end())
        return it->second;
    const EncodedImage &e = Encode(m_report.Image(resource));
    auto dict = [&](bool gray) {
        QByteArray d = "/Type/XObject/Subtype/Image/Width ";
        Int(d, e.width);
        d += "/Height ";
        Int(d, e.height);
        d += gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB";
        d += "/BitsPerComponent 8/Filter/FlateDecode";
        return d;
    };
    // The mask is a grey image of its own, written first so that it is complete before the picture
    // that refers to it begins.
    int mask = 0;
    if (!e.alpha.isEmpty()) {
        mask = NewObject();
        Stream(mask, dict(true), e.alpha);
    }
    const int obj = NewObject();
    QByteArray d = dict(e.gray);
    if (mask) {
        d += "/SMask ";
        d += Ref(mask);
    }
    Stream(obj, d, e.pixels);
    m_images.emplace(resource, obj);
    return obj;
}

// Graphics state as the content stream has set it, so that nothing is said
// twice. Every rule, box and bar is painted on its own, as Qt paints them:
// one path of many would be anti-aliased as a whole and look different.
class Content {
public:
    explicit Content(Bytes &out) : c(out) {}

    // Paths are drawn outside text objects.
    void Graphics()
    {
        if (m_inText) {
            c += "ET\n";
            m_inText = false;
        }
    }
    void FillColor(QRgb rgb)
    {
        // The setters that compare like this are sound just as long as colours are changed through
        // them: a colour written straight to the stream would leave the remembered one wrong.
        if (rgb != m_fill)
            Color(rgb, "rg");
        m_fill = rgb;
    }
    void StrokeColor(QRgb rgb, double width)
    {
        if (rgb != m_stroke)
            Color(rgb, "RG");
        if (width != m_width)
            Nums(c, {width}, "w");
        m_stroke = rgb;
        m_width = width;
    }
    // Around a "q ... Q": the state the "Q" brings back.
    struct Saved {
        QRgb fill, stroke;
        double width;
        FileFont *font;
    };
    // Taken outside a text object, since "q" and "Q" are not allowed between "BT" and "ET". That
    // is why Page calls Graphics first.
    Saved Save() const { return {m_fill, m_stroke, m_width, m_font}; }
    void Restore(const Saved &s)
    {
        m_fill = s.fill;
        m_stroke = s.stroke;
        m_width = s.width;
        m_font = s.font;
    }
    void Text(FileFont *font)
    {
        if (!m_inText) {
            c += "BT\n";
            m_inText = true;
        }
        // The font is part of the graphics state and survives "ET", so it is repeated just when it
        // changes or when Restore has brought back another one.
        if (font != m_font) {
            c += "/F";
            Int(c, font->number);
            c += ' ';
            Num(c, font->sized->pixelSize);
            c += " Tf\n";
            m_font = font;
        }
    }

    Bytes &c;

private:
    void Color(QRgb rgb, const char *op)
    {
        Nums(c, {qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0}, op);
    }
    bool m_inText = false;
    // These match a PDF page's initial state, black with a line width of 1, so a first black item
    // needs no colour operator.
    QRgb m_fill = qRgb(0, 0, 0), m_stroke = qRgb(0, 0, 0);
    double m_width = 1;
    FileFont *m_font = nullptr;
};

// Colours with transparency are not written here. Page returns false for them, as it does for an
// invalid colour where one is required.
bool Opaque(const QColor &c) { return c.isValid() && c.alpha() == 255; }

// Qt keeps glyph positions in 26.6 fixed point, cut towards zero.
double OnGlyphGrid(double v) { return std::trunc(v * 64.0) / 64.0; }

// Format characters that Qt's line layout leaves out: no glyph, no advance.
bool Invisible(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x00AD || (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2060 && u <= 0x2064)
           || u == 0xFEFF;
}

void AppendGlyph(Bytes &s, quint16 g)
{
    // Codes are two bytes, high byte first, as Identity-H expects. Glyph 40 has the low byte "("
    // and so gets a backslash before it, or it would disturb the string's end.
    for (const char byte : {char(g >> 8), char(g & 0xFF)}) {
        if (byte == '(' || byte == ')' || byte == '\\')
            s += '\\';
        // A PDF reader turns a bare carriage return inside a string into a line feed, which would
        // change the glyph number.
        if (byte == '\r')
            s += "\\r";
        else if (byte == '\n')
            s += "\\n";
        else
            s += byte;
    }
}

void Ellipse(Bytes &c, const QRectF &r)
{
    // Places the control points so that each Bézier curve closely follows a quarter ellipse: with
    // a radius of 10 they lie about 5.52 from the axis.
    constexpr double k = 0.5522847498;
    const double cx = r.center().x(), cy = r.center().y(), rx = r.width() / 2, ry = r.height() / 2;
    Nums(c, {cx + rx, cy}, "m");
    Nums(c, {cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry}, "c");
    Nums(c, {cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy}, "c");
    Nums(c, {cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry}, "c");
    Nums(c, {cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy}, "c");
    c += "h\n";
}

bool Document::Page(const PreparedPage &page, int pageObj, int contentObj)
{
    const QSizeF points = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const bool landscape = page.PageOrientation() == Orientation::Landscape;
    const double width = std::round(landscape ? points.height() : points.width());
    const double height = std::round(landscape ? points.width() : points.height());

    // With helpers this may wait for an earlier page and write it to the file first. The content
    // filled below is a buffer apart from the file's, so image objects can be written while the
    // page is being built.
    Compressors::Job &job = m_compressors ? m_compressors->Next([this](const Compressors::Job &done) { WritePage(done); })
                                          : m_page;
    Bytes &stream = job.content;
    stream.clear();
    Content out(stream);
    // Design pixels, y downwards, as the pages were prepared.
    Nums(stream, {72.0 / kDesignDpi, 0, 0, -72.0 / kDesignDpi, 0, height}, "cm");
    std::vector<quint16> glyphs;
    for (const PageOp &op : page.Ops()) {
        switch (op.kind) {
        case OpKind::Text: {
            if (op.text.isEmpty())
                break;
            // Each false returned from here on drops the whole document, so a page left half
            // filled does no harm: its job has not been submitted.
            FileFont *font = Font(op.font);
            if (!font || !Opaque(op.color))
                return false;
            glyphs.clear();
            double advance = 0;
            for (QChar ch : op.text) {
                // As Qt lays out one line: a tab that is not expanded is a
                // blank, and the invisible format characters (zero-width
                // space and joiners, soft hyphen, byte-order mark) take no
                // room and draw nothing.
                if (ch == QLatin1Char('\t'))
                    ch = QLatin1Char(' ');
                else if (Invisible(ch))
                    continue;
                // Invisible characters were skipped above because Lookup refuses them, and one
                // refusal ends the direct writing of the report.
                GlyphInfo g;
                if (!font->sized->Lookup(ch, g))
                    return false;
                glyphs.push_back(font->face->Use(g.glyph, ch.unicode()));
                advance += g.advance;
            }
            // For a box from 50 to 150 and a text 30 wide, x is 50 at the left, 120 at the right
            // and 85 centred.
            const QRectF &r = op.rect;
            double x = r.left();
            if (op.flags & Qt::AlignRight)
                x = r.right() - advance;
            else if (op.flags & Qt::AlignHCenter)
                x = r.left() + (r.width() - advance) / 2;
            // Qt clips a run to its box only when it does not fit.
            const bool clip = !(op.flags & Qt::TextDontClip) && (x < r.left() - 1e-9 || x + advance > r.right() + 1e-9);
            Content::Saved saved{};
            if (clip) {
                // Close the text object, save, then clip; after the text the same goes backwards.
                // Restore keeps Content in step with what "Q" brings back, or a later item could
                // miss its colour or font.
                out.Graphics();
                saved = out.Save();
                stream += "q\n";
                Nums(stream, {r.left(), r.top(), r.width(), r.height()}, "re W n");
            }
            out.Text(font);
            out.FillColor(op.color.rgb());
            // The page's matrix points y downwards, which would mirror the letters. The -1 turns
            // them upright again, with the baseline at the box's top plus the font's ascent.
            stream += "1 0 0 -1 ";
            Num(stream, OnGlyphGrid(x), 6);
            stream += ' ';
            Num(stream, OnGlyphGrid(r.top() + font->sized->ascent), 6);
            stream += " Tm(";
            for (quint16 g : glyphs)
                AppendGlyph(stream, g);
            stream += ")Tj\n";
            if (clip) {
                out.Graphics();
                stream += "Q\n";
                out.Restore(saved);
            }
            break;
        }
        case OpKind::Fill:
            if (!Opaque(op.fill))
                return false;
            out.Graphics();
            out.FillColor(op.fill.rgb());
            Nums(stream, {op.rect.x(), op.rect.y(), op.rect.width(), op.rect.height()}, "re f");
            break;
        case OpKind::Rect:
        case OpKind::Ellipse:
        case OpKind::Line: {
            // A pen width of zero or less means no outline, an invalid fill colour means no
            // filling, and a line is not filled. With neither, nothing is written.
            const bool stroke = op.penWidth > 0;
            const bool fill = op.kind != OpKind::Line && op.fill.isValid();
            if ((stroke && !Opaque(op.color)) || (fill && !Opaque(op.fill)))
                return false;
            if (!stroke && !fill)
                break;
            out.Graphics();
            // Colours and width come before the path, since PDF allows no state operators between
            // a path's construction and its painting.
            if (stroke)
                out.StrokeColor(op.color.rgb(), op.penWidth);
            if (fill)
                out.FillColor(op.fill.rgb());
            const QRectF &r = op.rect;
            if (op.kind == OpKind::Line) {
                Nums(stream, {r.left(), r.top()}, "m");
                Nums(stream, {r.right(), r.bottom()}, "l");
            } else if (op.kind == OpKind::Rect) {
                Nums(stream, {r.x(), r.y(), r.width(), r.height()}, "re");
            } else {
                Ellipse(stream, r);
            }
            // "B" fills and then strokes, so the outline lies over the filling; "S" and "f" do one
            // of the two.
            stream += stroke && fill ? "B\n" : stroke ? "S\n" : "f\n";
            break;
        }
        case OpKind::Image: {
            out.Graphics();
            // May write the image object to the file at once; the page itself just names it by its
            // object number.
            const int obj = ImageObject(op.resource);
            const QRectF &r = op.rect;
            stream += "q ";
            // An image fills the unit square with its bottom edge at y = 0. That edge is mapped to
            // the box's bottom, and the negative height brings the top edge up to the box's top.
            Nums(stream, {r.width(), 0, 0, -r.height(), r.left(), r.bottom()}, "cm");
            stream += "/Im";
            Int(stream, obj);
            stream += " Do Q\n";
            break;
        }
        case OpKind::Bars:
        case OpKind::Matrix: {
            if (!Opaque(op.color))
                return false;
            const auto &blob = m_report.Blob(op.resource);
            const std::vector<ModuleRun> runs = op.kind == OpKind::Bars
                                                    ? BarRuns(blob)
                                                    : MatrixRuns(ModuleMatrix{op.flags, blob});
            // For a matrix, flags holds the number of modules per side, so rows and columns are
            // equal.
            const double cols = op.kind == OpKind::Bars ? PatternModules(blob) : op.flags;
            const double rows = op.kind == OpKind::Bars ? 1 : op.flags;
            // Also keeps the divisions below from having a zero divisor.
            if (runs.empty() || cols <= 0)
                break;
            out.Graphics();
            // Set before "q": inside it, "Q" would undo the colour while Content still believed it
            // in force.
            out.FillColor(op.color.rgb());
            // The exact geometry of the modules, as on every vector device,
            // in module units: each dark run in whole numbers, filled on its
            // own as Qt fills it.
            stream += "q ";
            // The scale is multiplied by module positions, so its rounding error grows across the
            // symbol. With six decimals it stays below 0.0001 pixel at module 95.
            Num(stream, op.rect.width() / cols, 6);
            stream += " 0 0 ";
            Num(stream, op.rect.height() / rows, 6);
            stream += ' ';
            Nums(stream, {op.rect.left(), op.rect.top()}, "cm");
            for (const ModuleRun &run : runs) {
                char line[64];
                char *end = line + sizeof line;
                char *at = end;
                // Filled from the end backwards, so height comes first and column last. A run in
                // row 0 to 1 and columns 3 to 5 reads "3 0 2 1 re f". The values must not be
                // negative, as Digits takes them unsigned.
                for (const int v : {run.r1 - run.r0, run.c1 - run.c0, run.r0, run.c0}) {
                    at = Digits(at, quint64(v));
                    *--at = ' ';
                }
                // Skips the blank that was put before the first number.
                stream.append(at + 1, qsizetype(end - at - 1));
                stream += " re f\n";
            }
            stream += "Q\n";
            break;
        }
        }
    }
    // Closes a text object left open by the last text, so the stream ends balanced.
    out.Graphics();

    job.pageObj = pageObj;
    job.contentObj = contentObj;
    job.width = width;
    job.height = height;
    if (m_compressors) {
        // The job belongs to a worker from here on, so everything WritePage needs has been stored
        // in it above.
        m_compressors->Submit(job);
    } else {
        Deflate(stream.data(), stream.size(), job.deflated);
        WritePage(job);
    }
    return true;
}

void Document::WritePage(const Compressors::Job &job)
{
    // Runs on the laying-out thread, called from Next, Drain or Page, so the file buffer needs no
    // lock and the exception reaches the caller of WriteDirectPdf.
    if (job.failed)
        CompressionFailed();
    Stream(job.contentObj, "/Filter/FlateDecode", job.deflated.data(), job.deflated.size());
    // The fixed reference to object 2 depends on Build reserving the page tree's number second.
    QByteArray d = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 ";
    Num(d, job.width);
    d += ' ';
    Num(d, job.height);
    d += "]/Resources ";
    d += Ref(m_resourcesObj);
    d += "/Contents ";
    d += Ref(job.contentObj);
    d += ">>";
    Dict(job.pageObj, d);
}

// Must follow the last page: the subset, the widths and the character map all cover exactly the
// glyphs taken by then.
void Document::WriteFonts()
{
    int tag = 0;
    for (FileFace &face : m_faces) {
        face.fileObj = NewObject();
        const CompressedSubset &subset = Subsets().Of(face);
        QByteArray dict = "/Length1 ";
        Int(dict, subset.length);
        dict += "/Filter/FlateDecode";
        Stream(face.fileObj, dict, subset.data);

        // Subset names carry a tag of six capitals.
        QByteArray name;
        // Counts in base 26 with the lowest letter first: face 0 gives AAAAAA, face 1 BAAAAA and
        // face 27 BBAAAA.
        for (int i = 0, t = tag++; i < 6; ++i, t /= 26)
            name += char('A' + t % 26);
        name += '+';
        name += face.face->name;
        face.descriptorObj = NewObject();
        QByteArray d = "<</Type/FontDescriptor/FontName/" + name + "/Flags 4/FontBBox[";
        for (int i = 0; i < 4; ++i) {
            Num(d, face.face->bbox[i]);
            d += i < 3 ? " " : "]";
        }
        d += "/ItalicAngle 0/Ascent ";
        Num(d, face.face->ascent);
        d += "/Descent ";
        Num(d, face.face->descent);
        d += "/CapHeight ";
        Num(d, face.face->ascent);
        d += "/StemV 80/FontFile2 ";
        d += Ref(face.fileObj);
        d += ">>";
        Dict(face.descriptorObj, d);

        QByteArray cmap = "/CIDInit/ProcSet findresource begin 12 dict begin begincmap\n"
                          "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                          "/CMapName/Adobe-Identity-UCS def/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
        std::vector<size_t> mapped;
        // Leaves out glyph 0 and the parts of composites that no text used by themselves, as they
        // stand for no character.
        for (size_t g = 1; g < face.unicode.size(); ++g)
            if (face.unicode[g])
                mapped.push_back(g);
        static const char hex[] = "0123456789ABCDEF";
        auto hex4 = [&](QByteArray &b, unsigned v) {
            b += '<';
            for (int s = 12; s >= 0; s -= 4)
                b += hex[(v >> s) & 0xF];
            b += '>';
        };
        // A bfchar block may hold at most 100 entries: 250 glyphs give blocks of 100, 100 and 50.
        for (size_t i = 0; i < mapped.size(); i += 100) {
            const size_t n = std::min<size_t>(100, mapped.size() - i);
            Int(cmap, qint64(n));
            cmap += " beginbfchar\n";
            for (size_t k = i; k < i + n; ++k) {
                hex4(cmap, unsigned(mapped[k]));
                hex4(cmap, face.unicode[mapped[k]]);
                cmap += '\n';
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
        face.toUnicodeObj = NewObject();
        Stream(face.toUnicodeObj, "/Filter/FlateDecode", Deflate(cmap));
        m_subsetNames.push_back(name);
    }
    for (FileFont &font : m_fonts) {
        const FileFace &face = *font.face;
        const size_t faceIndex = size_t(&face - &m_faces.front());
        std::vector<QPointF> advances(face.oldGlyph.size());
        // Asked with the face's own numbers but kept in subset order, so the list written below
        // starts at code 0 and has no gaps.
        font.sized->raw.advancesForGlyphIndexes(face.oldGlyph.data(), advances.data(), int(advances.size()));
        const int cid = NewObject();
        QByteArray d = "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + m_subsetNames[faceIndex]
                       + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor "
                       + Ref(face.descriptorObj) + "/CIDToGIDMap/Identity/W[0[";
        for (const QPointF &a : advances) {
            // Widths are in thousandths of the font size: an advance of 7 pixels at size 12 gives
            // 583.3333.
            Num(d, a.x() / font.sized->pixelSize * 1000.0);
            d += ' ';
        }
        d += "]]>>";
        Dict(cid, d);
        Dict(font.obj, "<</Type/Font/Subtype/Type0/BaseFont/" + m_subsetNames[faceIndex]
                           + "/Encoding/Identity-H/DescendantFonts[" + Ref(cid) + "]/ToUnicode "
                           + Ref(face.toUnicodeObj) + ">>");
    }
}

// UTF-16 with a byte-order mark, in hexadecimal so that nothing needs escaping: "Á" gives
// <FEFF00C1>. Characters beyond 16 bits come out as their two surrogates.
QByteArray TextString(const QString &s)
{
    QByteArray b = "<FEFF";
    static const char hex[] = "0123456789ABCDEF";
    for (QChar c : s)
        for (int shift = 12; shift >= 0; shift -= 4)
            b += hex[(c.unicode() >> shift) & 0xF];
    b += '>';
    return b;
}

bool Document::Build()
{
    m_byIndex.assign(size_t(m_report.FontCount()), nullptr);
    m_out.reserve(size_t(kBlock) * 2);
    // The bytes above 127 in the second line tell programs that transfer the file to treat it as
    // binary.
    m_out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // The order matters: the catalog gets 1 and the page tree 2, the numbers written literally in
    // the page and catalog dictionaries.
    const int catalog = NewObject(), pages = NewObject(), info = NewObject();
    m_resourcesObj = NewObject();
    // Threads are worth starting for a batch, not for a boleto or two.
    if (m_report.PageCount() >= kPagesForHelpers)
        m_compressors = std::make_unique<Compressors>(
            std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, kMostHelpers));
    // Page objects in reading order. It is this list that orders the pages, not their place in the
    // file.
    std::vector<int> kids;
    for (const PreparedPage &page : m_report.Pages()) {
        const int pageObj = NewObject(), contentObj = NewObject();
        if (!Page(page, pageObj, contentObj))
            return false;
        kids.push_back(pageObj);
        // Called between objects. The buffer may pass the block size within a page, and the
        // offsets stay right because m_written takes over what is cleared.
        if (m_out.size() >= kBlock)
            Flush();
    }
    // The last pages are still with the helpers. They have to be written before the
    // cross-reference table, which needs their offsets.
    if (m_compressors)
        m_compressors->Drain([this](const Compressors::Job &done) { WritePage(done); });
    WriteFonts();

    QByteArray resources = "<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<";
    for (const FileFont &f : m_fonts)
        resources += "/F" + QByteArray::number(f.number) + ' ' + Ref(f.obj);
    resources += ">>/XObject<<";
    for (const auto &[resource, obj] : m_images)
        resources += "/Im" + QByteArray::number(obj) + ' ' + Ref(obj);
    resources += ">>>>";
    Dict(m_resourcesObj, resources);

    QByteArray tree = "<</Type/Pages/Count " + QByteArray::number(qlonglong(kids.size())) + "/Kids[";
    for (int k : kids)
        tree += Ref(k) + ' ';
    tree += "]>>";
    Dict(pages, tree);
    Dict(catalog, "<</Type/Catalog/Pages 2 0 R>>");
    Dict(info, "<</Title" + TextString(m_report.Title()) + "/Creator" + TextString(QStringLiteral("TOLVA")) + ">>");

    // Taken before the table is appended, because startxref must point at the word "xref" itself.
    const qint64 xref = m_written + m_out.size();
    m_out += "xref\n0 " + QByteArray::number(qlonglong(m_offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        char line[24];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
        // Entries must be exactly 20 bytes, as readers find an object's entry by multiplication:
        // ten digits, a blank, five digits, a blank, "n", a blank and the line feed.
        m_out.append(line, 20);
    }
    m_out += "trailer\n<</Size " + QByteArray::number(qlonglong(m_offsets.size())) + "/Root " + Ref(catalog)
             + "/Info " + Ref(info) + ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    Flush();
    return true;
}

} // namespace

// Returns false, with nothing put in place, when the report holds something this writer does not
// reproduce, so the caller can take another way. Failure to create, compress or write the file
// throws instead.
bool WriteDirectPdf(const PreparedReport &report, const QString &path)
{
    // Written aside and put in place whole: a failed write, or a document
    // left to Qt's writer, leaves an earlier file of the name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw rtl::Exception(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(path));
    {
        // Declared before the document, so it is released after it: the helper threads have been
        // joined and the cached fonts are no longer in use when another caller may enter.
        std::lock_guard<std::mutex> guard(Fonts().lock);
        Document doc(report, file, path);
        if (!doc.Build()) {
            file.cancelWriting();
            return false;
        }
    }
    // Reached after the document is complete and flushed. Until this call succeeds, a file already
    // at the path is unchanged.
    if (!file.commit())
        throw rtl::Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
    return true;
}

} // namespace report
