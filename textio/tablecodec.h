#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTextCodec>

// Codecs for encodings the codec library does not name. Qt owns every codec
// once it is made (it registers itself), so these are made once and never
// deleted.

// A single-byte encoding given by its 256-entry table of code points.
class TableCodec : public QTextCodec
{
public:
    TableCodec(const QByteArray &name, int mib, const QList<QByteArray> &aliases, const char16_t (&table)[256]);

    QByteArray name() const override { return m_name; }
    QList<QByteArray> aliases() const override { return m_aliases; }
    int mibEnum() const override { return m_mib; }

    static bool isTableCodec(const QTextCodec *codec);
    // VISCII (RFC 1456): Vietnamese, six C0 positions hold letters too.
    static QTextCodec *viscii();

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override;

private:
    QByteArray m_name;
    int m_mib;
    QList<QByteArray> m_aliases;
    const char16_t *m_table;
    QHash<char16_t, char> m_bytes; // the table reversed
};

// An ICU converter that Qt's registry cannot reach: the library looks up only
// converters with a MIME or IANA name. Decodes and encodes as Qt's ICU codecs do.
class IcuNamedCodec : public QTextCodec
{
public:
    IcuNamedCodec(const QByteArray &name, const QByteArray &converter);

    QByteArray name() const override { return m_name; }
    int mibEnum() const override { return 0; }

    // EUC-TW (CNS 11643 planes 1 to 7) through ICU's euc-tw-2014.
    static QTextCodec *eucTw();

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override;

private:
    struct UConverter *converter(ConverterState *state) const;

    QByteArray m_name;
    QByteArray m_converter;
};
