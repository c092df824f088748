// The Backup & Restore screen's texts: English / Croatian pairs written here rather than looked
// up in the dictionary, picked by the current interface language.
export const BACKUP_TEXTS = {
  exportHeading: ['Back up all your data', 'Sigurnosna kopija svih podataka'],
  exportNote: [
    'Save pricing periods, apartment rates, saved reservation prices, apartments, reservations, payments, document settings, issued PDFs and voucher history in one ZIP containing CSV files.',
    'Spremite razdoblja i cijene apartmana, spremljene cijene rezervacija, apartmane, rezervacije, uplate, postavke dokumenata, izdane PDF-ove i povijest vaučera u jedan ZIP s CSV datotekama.',
  ],
  exportButton: ['Save ZIP backup', 'Spremi ZIP kopiju'],
  automaticHeading: ['Automatic backup', 'Automatska sigurnosna kopija'],
  automaticNote: [
    'Choose a folder synced by Google Drive or another service. A backup is saved once a day while Keyfold is open; a missed backup runs next time it opens. Your sync app uploads the file to the cloud.',
    'Odaberite mapu koju sinkronizira Google Drive ili druga usluga. Kopija se sprema jednom dnevno dok je aplikacija otvorena; propuštena kopija sprema se pri sljedećem pokretanju. Prijenos u oblak obavlja aplikacija za sinkronizaciju.',
  ],
  automaticCaveat: [
    'Saving to the folder does not confirm cloud upload. Older backups remain until you delete them.',
    'Odabir mape ne potvrđuje prijenos u oblak. Stare kopije ostaju u mapi dok ih sami ne izbrišete.',
  ],
  folderLine: ['Folder: ', 'Mapa: '],
  lastSuccessLine: ['Last saved backup: ', 'Zadnja spremljena kopija: '],
  failureLine: ['Automatic backup failed: ', 'Automatsko spremanje nije uspjelo: '],
  folderButton: ['Choose folder', 'Odaberi mapu'],
  runButton: ['Back up now', 'Spremi sada'],
  offButton: ['Turn off', 'Isključi'],
  automaticProgress: ['Saving backup…', 'Spremanje kopije…'],
  restoreHeading: ['Restore from a folder', 'Vrati podatke iz mape'],
  restoreNote: [
    'Extract the ZIP and select the folder containing manifest.json and all CSV files. Keep them unchanged. Restore replaces all current data; it does not merge reservations. The app validates the backup and automatically saves your existing data before replacing it.',
    'Raspakirajte ZIP i odaberite mapu koja sadrži manifest.json i sve CSV datoteke. Nemojte ih uređivati. Vraćanje zamjenjuje sve trenutačne podatke; ne spaja rezervacije. Aplikacija provjerava kopiju i prije zamjene automatski sprema postojeće podatke.',
  ],
  restoreButton: ['Select restore folder', 'Odaberi mapu za vraćanje'],
  privacyNote: [
    'The backup contains personal data: store it securely, preferably with a copy on another device. The external KeyfoldData folder and language preference are not included.',
    'Kopija sadrži osobne podatke: čuvajte je na sigurnom mjestu, po mogućnosti i na drugom uređaju. Vanjska mapa KeyfoldData i postavka jezika nisu uključene.',
  ],
  working: ['Working…', 'Obrada…'],
  exportResult: ['Backup saved: ', 'Kopija spremljena: '],
  restoreResult: ['Data restored. Safety backup of previous data: ', 'Podaci su vraćeni. Sigurnosna kopija prethodnih podataka: '],
} as const satisfies Record<string, readonly [string, string]>;

export type BackupText = keyof typeof BACKUP_TEXTS;
