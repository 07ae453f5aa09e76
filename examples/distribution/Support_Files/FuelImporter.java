package gov.telma.vask.korva.master.implementation.importers;

/** Imports fuel supply tables into the execution database (corrected copy). */
public class FuelImporter {
    /** The table files are named with capital extensions, as MySQL on Windows expects them. */
    static final String FUEL_SUPPLY_TABLE = "fuelsupply";
}
