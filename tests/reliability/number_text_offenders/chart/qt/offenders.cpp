// Not built: a folder below another layer's is checked too.
std::snprintf(buf, sizeof buf, "%g", x);
