// Replaced by the stand-in service.
