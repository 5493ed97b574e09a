/*
 * Defines the constructors of five database dialogs. Each one hands StationDialog its object name
 * and Japanese window title and adds nothing more.
 */
#include "database/databasewindows.h"

namespace vexa {

TVexaExistForm::TVexaExistForm(QWidget *parent) : StationDialog(QStringLiteral("TVexaExistForm"), QStringLiteral("カルテ存在確認"), parent) {}

TDBMainteForm::TDBMainteForm(QWidget *parent) : StationDialog(QStringLiteral("TDBMainteForm"), QStringLiteral("データベースメンテナンス（全件）"), parent) {}

TDBRegChkForm::TDBRegChkForm(QWidget *parent) : StationDialog(QStringLiteral("TDBRegChkForm"), QStringLiteral("カルテ登録確認"), parent) {}

TSrchResultForm::TSrchResultForm(QWidget *parent) : StationDialog(QStringLiteral("TSrchResultForm"), QStringLiteral("検索結果"), parent) {}

TDBSearchForm::TDBSearchForm(QWidget *parent) : StationDialog(QStringLiteral("TDBSearchForm"), QStringLiteral("検索"), parent) {}

} // namespace vexa
