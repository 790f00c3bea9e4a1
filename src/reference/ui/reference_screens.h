#pragma once

// The reference screens, as the main window opens them from "Utilitaires".
