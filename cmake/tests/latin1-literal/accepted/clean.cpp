// Not compiled: the check's own test reads it and must accept every line.
bool a(const QString& s) { return s == QStringLiteral("男") || s == QLatin1String("male"); }
bool b(QChar ch) { return ch == QLatin1Char('\n') || ch == u'男'; }
QString c() { return QLatin1String("a") + QStringLiteral("“男”"); }
