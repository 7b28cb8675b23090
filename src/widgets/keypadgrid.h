#pragma once

#include <QString>
#include <functional>

class QGridLayout;
class QPushButton;

// The keys the number and address keypads share: the digits in rows 1 to 4 (7 8 9 /
// 4 5 6 / 1 2 3 / 0 in the middle column) and keys that leave the focus on the field.
namespace KeypadGrid {

QPushButton* AddKey(QGridLayout& layout, const QString& text, const char* name, int row,
                    int column);
void AddDigitKeys(QGridLayout& layout, QPushButton* (&keys)[10],
                  const std::function<void(int digit)>& pressed);

} // namespace KeypadGrid
