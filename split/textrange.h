#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QVarLengthArray>

// A stretch of a range of the text as a part takes it: the input's own bytes
// where the decoder mapped them, else the text, to be encoded.
struct TextSpan
{
    QByteArrayView bytes;
    QStringView text; // when no bytes
    bool isBytes = false;
};

// A range of the text: its characters, and how the input holds them.
struct TextRange
{
    QStringView text;
    QVarLengthArray<TextSpan, 4> spans;
};
