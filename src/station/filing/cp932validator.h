#pragma once
// Boxes whose text is limited in code page bytes take only characters the
// code page can hold; anything else would be stored as "?".
#include <QValidator>

namespace vexa {

class Cp932Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace vexa
