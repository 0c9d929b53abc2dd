// Not built: what the locale check must find (its self-test counts the lines).
double a = std::strtod(text, nullptr);
double b = atof(text);
double c = std::stod(text);
std::snprintf(buf, sizeof buf, "%.17g", x);
std::fprintf(out, "%f\n", x);
auto s = std::format("{:.3f}", x);
stream << std::setprecision(17) << x;
stream << std::fixed << x;
stream.imbue(std::locale(""));
stream << 0.5;
std::ostringstream text;
