#pragma once

#include <QWidget>

// A control of the board, by its name.
template<typename T> T *part(QWidget &board, const char *name)
{
    T *found = board.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the board has no control %s", name);
    return found;
}
