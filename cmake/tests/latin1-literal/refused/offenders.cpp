// Not compiled: the check's own test reads it and must refuse every line.
bool a(const QString& s) { return s == QLatin1String("男"); }
bool b(const QString& s) { return s == QLatin1StringView("女"); }
bool c(QChar ch) { return ch == QLatin1Char('é'); }
bool d(const QString& s) { return s == "男"_L1; }
bool e(const QString& s) { return s == QLatin1String("\xe7\x94\xb7"); }
