#include "data/SearchKeys.h"

#include "data/DbError.h"
#include "data/ServerWait.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace SearchKeys {

namespace {
// How long a screen's look waits for queued keys to be made.
constexpr int QuietBudgetMs = 40;

// ICU's transliterators take a while to build (Han-Latin about a quarter of a second) and are not
// to be shared between threads: one of each per thread, made at its first use.
//
// Traditional to simplified is ICU's Hant-Hans, character by character. OpenCC converts by
// phrases and regional variants, which matters for writing text, not for a key that only has to
// bring 張記 and 张记 (or 華中 and 华中) to one form: Hant-Hans does that for every character a
// name holds, and ICU is already there (Qt links it).
class TTransliterators {
public:
    icu::Transliterator& Simplified() { return get(simplified, "Hant-Hans"); }
    icu::Transliterator& Pinyin() { return get(pinyin, "Han-Latin"); }
    icu::Transliterator& SurnamePinyin() { return get(surname, "Han-Latin/Names"); }
    // Readings of single characters, so that each is asked of ICU once per thread.
    QHash<char32_t, QString> readings, surnameReadings, simplifiedCharacters;
    QHash<QList<uint>, QStringList> runReadings;

private:
    std::unique_ptr<icu::Transliterator> simplified, pinyin, surname;
    static icu::Transliterator& get(std::unique_ptr<icu::Transliterator>& slot, const char* id)
    {
        if (!slot) {
            UErrorCode status = U_ZERO_ERROR;
            slot.reset(icu::Transliterator::createInstance(icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status));
            if (U_FAILURE(status) || !slot)
                throw DbError(QStringLiteral("无法使用 ICU 的转换规则 %1（%2）").arg(QLatin1String(id), QLatin1String(u_errorName(status))));
        }
        return *slot;
    }
};

TTransliterators& Icu()
{
    thread_local TTransliterators transliterators;
    return transliterators;
}

QString FromIcu(const icu::UnicodeString& text) { return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length()); }

// A syllable as ICU writes it ("lǜ", "zhāng") in plain letters: tones dropped, ü written v as
// pinyin input methods take it.
QString PlainSyllable(const QString& syllable)
{
    QString plain;
    for (const QChar c : syllable.normalized(QString::NormalizationForm_D)) {
        if (c == QChar(0x0308)) {
            if (!plain.isEmpty() && plain.back() == QLatin1Char('u'))
                plain.back() = QLatin1Char('v');
        } else if (c.category() != QChar::Mark_NonSpacing && !c.isSpace()) {
            plain += c.toLower();
        }
    }
    return plain;
}

bool IsHan(char32_t c) { return QChar::script(c) == QChar::Script_Han; }

QString Reading(char32_t c, bool surname)
{
    TTransliterators& icu = Icu();
    QHash<char32_t, QString>& cache = surname ? icu.surnameReadings : icu.readings;
    if (const auto found = cache.constFind(c); found != cache.constEnd())
        return *found;
    icu::UnicodeString text = icu::UnicodeString(UChar32(c));
    (surname ? icu.SurnamePinyin() : icu.Pinyin()).transliterate(text);
    QString reading = PlainSyllable(FromIcu(text));
    // A character ICU has no reading for stays itself.
    bool latin = !reading.isEmpty();
    for (const QChar r : reading)
        latin = latin && r.unicode() < 0x80;
    if (!latin)
        reading = QString::fromUcs4(&c, 1);
    cache.insert(c, reading);
    return reading;
}

// Further readings of characters common in company and person names that ICU reads one way only
// (its Han-Latin gives one reading per character): 银行 is yínháng, 重庆 Chóngqìng, 长沙 Chángshā.
// Unihan's kMandarin lists one reading per character too; the few that names need are here.
const QHash<char32_t, QStringList>& OtherReadings()
{
    static const QHash<char32_t, QStringList> readings = [] {
        const std::pair<const char16_t*, const char*> table[] = {
            {u"长", "chang zhang"}, {u"重", "chong zhong"}, {u"行", "xing hang"}, {u"乐", "le yue"},
            {u"朝", "chao zhao"},   {u"都", "du dou"},      {u"调", "diao tiao"}, {u"传", "chuan zhuan"},
            {u"厦", "xia sha"},     {u"藏", "cang zang"},   {u"解", "jie xie"},   {u"查", "cha zha"},
            {u"区", "qu ou"},       {u"单", "dan shan chan"}, {u"曾", "ceng zeng"}, {u"会", "hui kuai"},
            {u"大", "da dai"},      {u"合", "he ge"},       {u"仇", "chou qiu"},  {u"朴", "pu piao"},
            {u"盛", "sheng cheng"}, {u"翟", "zhai di"},     {u"尉", "wei yu"},    {u"覃", "tan qin"},
            {u"薄", "bo bao"},      {u"种", "zhong chong"}, {u"宿", "su xiu"},    {u"率", "lv shuai"},
            {u"参", "can shen"},    {u"校", "xiao jiao"},   {u"奇", "qi ji"},     {u"角", "jiao jue"},
            {u"柏", "bai bo"},      {u"蔚", "wei yu"},      {u"莘", "shen xin"},  {u"六", "liu lu"},
            {u"番", "fan pan"},     {u"车", "che ju"},      {u"省", "sheng xing"}, {u"降", "jiang xiang"},
            {u"弹", "dan tan"},     {u"系", "xi ji"},       {u"差", "cha chai"},  {u"还", "hai huan"},
            {u"便", "bian pian"},   {u"阿", "a e"},         {u"蚌", "beng bang"}, {u"缪", "miao mou"},
            {u"区", "qu ou"},       {u"折", "zhe she"},     {u"沈", "shen chen"}, {u"石", "shi dan"},
        };
        QHash<char32_t, QStringList> r;
        for (const auto& [character, spelled] : table)
            r.insert(QString::fromUtf16(character).toUcs4().value(0), QString::fromLatin1(spelled).split(QLatin1Char(' ')));
        return r;
    }();
    return readings;
}

// A name's characters as read: per character its readings (the first one the usual), other
// characters once as they are.
using TReadings = QList<QStringList>;

// The readings ICU gives a run of Han characters read together (its rules know some words: 重庆
// is Chóngqìng, where 重 alone is zhòng), one per character; empty when they do not come out one
// syllable per character.
QStringList RunReadings(const QList<uint>& run)
{
    // Names share their words (银行, 重庆): each run is asked of ICU once per thread, up to a bound.
    QHash<QList<uint>, QStringList>& cache = Icu().runReadings;
    if (const auto found = cache.constFind(run); found != cache.constEnd())
        return *found;
    if (cache.size() > 200000)
        cache.clear();
    QStringList& readings = cache[run];
    icu::UnicodeString text;
    for (const uint c : run)
        text.append(UChar32(c));
    Icu().Pinyin().transliterate(text);
    const QStringList syllables = FromIcu(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (syllables.size() != run.size())
        return readings;
    QStringList plain;
    for (const QString& syllable : syllables) {
        plain << PlainSyllable(syllable);
        for (const QChar r : plain.last())
            if (r.unicode() >= 0x80 || !r.isLetter())
                return readings;
    }
    readings = plain;
    return readings;
}

TReadings ReadingsOf(const QString& folded, TNameKind kind)
{
    TReadings readings;
    const QList<uint> characters = folded.toUcs4();
    // A character of several readings is read with its Han neighbours, as ICU reads words (the
    // others read alike anywhere, and reading whole names costs ten times as much).
    QList<QString> inContext(characters.size());
    for (int i = 0; i < characters.size(); ++i) {
        if (!IsHan(characters[i]) || !OtherReadings().contains(characters[i]))
            continue;
        int from = i, to = i + 1;
        if (from > 0 && IsHan(characters[from - 1]))
            --from;
        if (to < characters.size() && IsHan(characters[to]))
            ++to;
        if (to - from > 1)
            inContext[i] = RunReadings(characters.mid(from, to - from)).value(i - from);
    }
    for (int i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (!IsHan(c)) {
            readings << QStringList{QString::fromUcs4(&c, 1)};
            continue;
        }
        QStringList options;
        if (!inContext[i].isEmpty())
            options << inContext[i];
        options << Reading(c, false);
        if (i == 0) {
            // A person's surname is read as a surname first; a company's first character (长沙,
            // 单县) may be a place read that way too.
            const QString surname = Reading(c, true);
            if (kind == TNameKind::Person)
                options.prepend(surname);
            else
                options << surname;
        }
        options << OtherReadings().value(c);
        options.removeDuplicates();
        readings << options;
    }
    return readings;
}

// The spellings a key holds: every character's first reading, then each further reading of one
// character at a time, at most this many in all.
constexpr int MaxSpellings = 6;

QList<QStringList> Spellings(const TReadings& readings)
{
    QStringList first;
    for (const QStringList& options : readings)
        first << options.first();
    QList<QStringList> spellings{first};
    for (int i = 0; i < readings.size() && spellings.size() < MaxSpellings; ++i)
        for (int j = 1; j < readings[i].size() && spellings.size() < MaxSpellings; ++j) {
            QStringList other = first;
            other[i] = readings[i][j];
            spellings << other;
        }
    return spellings;
}
}

QString Folded(const QString& text)
{
    // Hant-Hans maps character by character: each Han character is asked of ICU once per thread.
    TTransliterators& icu = Icu();
    QString folded;
    for (const uint c : text.normalized(QString::NormalizationForm_KC).toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        if (!IsHan(c)) {
            folded += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            continue;
        }
        auto found = icu.simplifiedCharacters.constFind(c);
        if (found == icu.simplifiedCharacters.constEnd()) {
            icu::UnicodeString one = icu::UnicodeString(UChar32(c));
            icu.Simplified().transliterate(one);
            found = icu.simplifiedCharacters.insert(c, FromIcu(one));
        }
        folded += *found;
    }
    return folded.toCaseFolded();
}

QString NameKey(const QString& name, TNameKind kind)
{
    const QString folded = Folded(name);
    if (folded.isEmpty())
        return {};
    QStringList parts{folded};
    for (const QStringList& spelling : Spellings(ReadingsOf(folded, kind))) {
        QString initials;
        for (const QString& syllable : spelling)
            initials += syllable.front();
        parts << initials << spelling.join(QString());
    }
    parts.removeDuplicates();
    return parts.join(QLatin1Char(' '));
}

QString PhoneKey(const QStringList& numbers)
{
    QStringList keys;
    for (const QString& number : numbers) {
        QString digits;
        for (const QChar c : number)
            if (const int d = c.digitValue(); d >= 0)
                digits += QChar(u'0' + d);
        if (digits.size() >= 3)
            keys << digits;
    }
    keys.removeDuplicates();
    return keys.join(QLatin1Char(' '));
}

QString SortKey(const QString& name, TNameKind kind)
{
    const QString folded = Folded(name);
    QString key;
    const TReadings readings = ReadingsOf(folded, kind);
    const QList<uint> characters = folded.toUcs4();
    for (int i = 0; i < readings.size(); ++i) {
        key += readings[i].first();
        // A blank after each syllable: 西安 (xi an) before 先 (xian), as dictionaries order them.
        if (IsHan(characters[i]))
            key += QLatin1Char(' ');
    }
    return key;
}

QString TypedDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (const int d = c.digitValue(); d >= 0)
            digits += QChar(u'0' + d);
        else if (!c.isSpace() && !QStringLiteral("-+()（）－＋.").contains(c))
            return {};   // not a number as typed
    }
    return digits.size() >= 3 ? digits : QString();
}

namespace {
// A table whose names have keys: its row key, the columns its keys are made of, the key columns
// and how they are made from a row's values (in the order of the sources).
struct TKeyedTable {
    QLatin1String table, key;
    QStringList sources;
    QStringList targets;
    std::function<QStringList(const QStringList& values)> make;
    // searched column -> key column; a number is its own key, searched as typed but folded
    // (full-width digits, blanks, case) and served by the keys' trigram index.
    QHash<QString, QString> searchedBy;
    QString sortedBy;                     // the column whose order SortName gives
};

const QList<TKeyedTable>& KeyedTables()
{
    static const QList<TKeyedTable> tables{
        {QLatin1String("hb_CustomerInfo"), QLatin1String("ID"), {"Customer", "CusName", "CusPhone", "CusMovePhone"},
         {"SearchName", "SearchPhone", "SortName"},
         [](const QStringList& v) {
             QString name = NameKey(v[0]);
             if (const QString shortName = NameKey(v[1]); !shortName.isEmpty() && shortName != name)
                 name += QLatin1Char(' ') + shortName;
             return QStringList{name, PhoneKey({v[2], v[3]}), SortKey(v[0])};
         },
         {{"Customer", "SearchName"}, {"CusName", "SearchName"}, {"CusPhone", "SearchPhone"}, {"CusMovePhone", "SearchPhone"}},
         "Customer"},
        {QLatin1String("hb_CustomerPerson"), QLatin1String("ID"), {"PersonName", "CusName", "Phone", "MovePhone"},
         {"SearchName", "SearchCus", "SearchPhone", "SortName"},
         [](const QStringList& v) {
             return QStringList{NameKey(v[0], TNameKind::Person), NameKey(v[1]), PhoneKey({v[2], v[3]}),
                                SortKey(v[0], TNameKind::Person)};
         },
         {{"PersonName", "SearchName"}, {"CusName", "SearchCus"}, {"Phone", "SearchPhone"}, {"MovePhone", "SearchPhone"}},
         "PersonName"},
        {QLatin1String("hb_OrderInfo"), QLatin1String("ID"), {"CusName"}, {"SearchName", "SortName"},
         [](const QStringList& v) { return QStringList{NameKey(v[0]), SortKey(v[0])}; },
         {{"CusName", "SearchName"}, {"OrderID", "OrderID"}}, "CusName"},
        {QLatin1String("hb_Due"), QLatin1String("id"), {"CusName"}, {"SearchName", "SortName"},
         [](const QStringList& v) { return QStringList{NameKey(v[0]), SortKey(v[0])}; },
         {{"CusName", "SearchName"}, {"DueNum", "DueNum"}}, "CusName"},
    };
    return tables;
}

const TKeyedTable* Keyed(const QString& table)
{
    for (const TKeyedTable& t : KeyedTables())
        if (table.compare(t.table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The views through which every user reads some columns of others' rows (SqlDialect::Everyone)
// carry the keys of their table.
QString BaseTable(const QString& table)
{
    static const QHash<QString, QString> views{{"crm_customer_pick", "hb_CustomerInfo"},
                                               {"crm_order_pick", "hb_OrderInfo"},
                                               {"crm_due_list", "hb_Due"}};
    return views.value(table.toLower(), table);
}

// The keys of the rows read (key, then the sources), as the update binds them: the key columns,
// then the row's key. A key is never NULL once made (NULL marks a row still without keys).
QList<QVariantList> MadeKeys(QSqlQuery& read, const TKeyedTable& t)
{
    QList<QVariantList> rows;
    while (read.next()) {
        QStringList values;
        for (int i = 0; i < t.sources.size(); ++i)
            values << read.value(1 + i).toString();
        QVariantList row;
        for (const QString& key : t.make(values))
            row << (key.isNull() ? QString::fromLatin1("") : key);
        row << read.value(0).toLongLong();
        rows << row;
    }
    read.finish();
    return rows;
}

void WriteKeys(QSqlDatabase& db, const TKeyedTable& t, const QList<QVariantList>& rows)
{
    QStringList sets;
    for (const QString& target : t.targets)
        sets << target + QStringLiteral("=?");
    // Prepared once for the batch, each row's values bound in turn.
    QSqlQuery write(db);
    if (!write.prepare(QStringLiteral("update %1 set %2 where %3=?").arg(t.table, sets.join(QLatin1Char(',')), t.key)))
        throw DbError(write.lastError());
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            write.bindValue(i, row[i]);
        TServerWait wait(write.driver(), dm().WaitLimit());
        if (!write.exec())
            throw wait.Failure(write.lastError());
    }
}

QString SourceColumns(const TKeyedTable& t) { return QString(t.key) + QLatin1Char(',') + t.sources.join(QLatin1Char(',')); }
}

bool IsKeyColumn(const QString& column)
{
    for (const char* key : {"SearchName", "SearchPhone", "SearchCus", "SortName"})
        if (column.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString KeyColumn(const QString& table, const QString& column)
{
    const TKeyedTable* t = Keyed(BaseTable(table));
    return t ? t->searchedBy.value(column) : QString();
}

QString SortColumn(const QString& table, const QString& column)
{
    const TKeyedTable* t = Keyed(BaseTable(table));
    return t && column.compare(t->sortedBy, Qt::CaseInsensitive) == 0 ? QStringLiteral("SortName") : QString();
}

TKeyMatch KeyContains(const QString& table, const QString& keyColumn, const QString& text)
{
    const QString folded = keyColumn == QLatin1String("SearchPhone") ? TypedDigits(text) : Folded(text);
    const TKeyedTable* t = Keyed(BaseTable(table));
    if (folded.isEmpty() || !t)
        return {};
    CatchUpQuietly();
    TKeyMatch m{SqlDialect::Like(keyColumn), {SqlDialect::LikeContains(folded)}};
    // The file's trigram index of the keys (07_search_keys.sql) gives the candidate rows of a
    // text of three characters or more; the server's trigram indexes serve the "like" itself.
    if (SqlDialect::IsServer() || folded.toUcs4().size() < 3 || BaseTable(table) != table)
        return m;
    const QString index = QString(t->table) + QStringLiteral("Keys");
    m.sql = QStringLiteral("%1 in (select rowid from %2 where %2 match ?) and %3").arg(t->key, index, m.sql);
    QString phrase = folded;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    m.params.prepend(QStringLiteral("{%1} : \"%2\"").arg(keyColumn, phrase));
    return m;
}

namespace {
// One transaction's worth of the queue: the keys of up to batch queued rows made and stored, their
// places in the queue taken. The number of places taken.
qlonglong CatchUpBatch(int batch)
{
    TTransaction transaction;
    QSqlQuery q = dm().Run(QStringLiteral("select Seq, TableName, RowKey from hb_SearchKeyQueue order by Seq") + SqlDialect::Limit(batch));
    QList<qlonglong> seqs;
    QHash<QString, QList<qlonglong>> rows;
    while (q.next()) {
        seqs << q.value(0).toLongLong();
        QList<qlonglong>& ids = rows[q.value(1).toString()];
        if (!ids.contains(q.value(2).toLongLong()))
            ids << q.value(2).toLongLong();
    }
    if (seqs.isEmpty())
        return 0;
    QSqlDatabase db = dm().SysConn();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (const TKeyedTable* t = Keyed(it.key())) {
            QSqlQuery read = dm().Run(QStringLiteral("select %1 from %2 where ").arg(SourceColumns(*t), t->table) +
                                          SqlDialect::InKeys(t->key),
                                      {SqlDialect::KeyList(it.value())});
            WriteKeys(db, *t, MadeKeys(read, *t));
        }
    dm().Change(QStringLiteral("delete from hb_SearchKeyQueue where ") + SqlDialect::InKeys(QStringLiteral("Seq")),
                {SqlDialect::KeyList(seqs)});
    transaction.commit();
    return seqs.size();
}

bool NothingQueued()
{
    // Most refreshes find nothing queued: no write transaction (the file's write lock) for them.
    return !dm().Run(QStringLiteral("select Seq from hb_SearchKeyQueue") + SqlDialect::Limit(1)).next();
}
}

qlonglong CatchUp(int batch)
{
    if (NothingQueued())
        return 0;
    qlonglong taken = 0;
    for (;;) {
        const qlonglong batchTaken = CatchUpBatch(batch);
        taken += batchTaken;
        if (batchTaken < batch)
            break;
    }
    return taken;
}

bool CatchUpQuietly()
{
    // Inside a transaction a failed statement would spoil it on the server: the keys wait.
    if (dm().InTransaction())
        return false;
    try {
        if (NothingQueued())
            return true;
        // A screen waits for a few small batches at most; what is left (after an import of
        // thousands) follows at the next looks, the names found meanwhile as they are written.
        QElapsedTimer spent;
        spent.start();
        constexpr int batch = 200;
        while (CatchUpBatch(batch) == batch)
            if (spent.elapsed() >= QuietBudgetMs)
                return false;
        return true;
    } catch (const DbError& e) {
        // A server that does not answer would not answer the list's own statement either: the
        // user hears it now, not after a second wait.
        if (TServerWait::IsNoAnswer(e))
            throw;
        return false;
    }
}

bool HasKeys(const QString& table) { return Keyed(BaseTable(table)) != nullptr; }

void FillAll(QSqlDatabase& db, int batch)
{
    for (const TKeyedTable& t : KeyedTables()) {
        qlonglong after = std::numeric_limits<qlonglong>::min();
        for (;;) {
            QSqlQuery read(db);
            read.setForwardOnly(true);
            Tdm::Exec(read, QStringLiteral("select %1 from %2 where %3>? order by %3 limit %4").arg(SourceColumns(t), t.table, t.key).arg(batch),
                      {after});
            const QList<QVariantList> rows = MadeKeys(read, t);
            if (rows.isEmpty())
                break;
            WriteKeys(db, t, rows);
            after = rows.last().last().toLongLong();
        }
    }
}
}
