// The anchor of the precompiled Qt headers (cmake/tavro_pch.h).
