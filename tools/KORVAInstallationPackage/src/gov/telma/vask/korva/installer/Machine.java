package gov.telma.vask.korva.installer;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.UserDefinedFileAttributeView;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;

/**
 * The Windows machine the installer runs on: a folder with machine.ini and one folder per ready
 * drive under drives/. Windows paths are matched component by component ignoring case, as the
 * machine's file system does; attributes are the letters HSR of the extended attribute
 * user.dosattrib.
 */
final class Machine {
    static final int READ_ONLY = 1, HIDDEN = 2, SYSTEM = 4;

    private final Path folder;
    private final Map<String, String> ini = new HashMap<>();

    private Machine(Path folder) throws IOException {
        this.folder = folder;
        String section = "";
        for (String raw : Files.readAllLines(folder.resolve("machine.ini"), StandardCharsets.ISO_8859_1)) {
            String line = raw.strip();
            if (line.startsWith("[") && line.endsWith("]")) {
                section = line.substring(1, line.length() - 1).strip().toLowerCase(Locale.ROOT);
                continue;
            }
            int eq = line.indexOf('=');
            if (eq <= 0 || line.startsWith(";"))
                continue;
            String value = line.substring(eq + 1);
            int comment = value.indexOf(';');
            if (comment >= 0)
                value = value.substring(0, comment);
            ini.put(section + "/" + line.substring(0, eq).strip().toLowerCase(Locale.ROOT), value.strip());
        }
    }

    /** KORVA_MACHINE, or the nearest folder above {@code start} that holds machine.ini. */
    static Machine locate(Path start) throws IOException {
        String named = System.getenv("KORVA_MACHINE");
        if (named != null && !named.isEmpty()) {
            Path folder = Paths.get(named).toAbsolutePath();
            if (!Files.isRegularFile(folder.resolve("machine.ini")))
                throw new IOException("no machine.ini in " + folder);
            return new Machine(folder);
        }
        for (Path p = start.toAbsolutePath(); p != null; p = p.getParent()) {
            if (Files.isRegularFile(p.resolve("machine.ini")))
                return new Machine(p);
        }
        throw new IOException("no machine: KORVA_MACHINE is not set and no folder above " + start
                + " holds machine.ini");
    }

    String ini(String section, String key, String fallback) {
        String v = ini.get(section.toLowerCase(Locale.ROOT) + "/" + key.toLowerCase(Locale.ROOT));
        return v == null || v.isEmpty() ? fallback : v;
    }

    int iniInt(String section, String key, int fallback) {
        try {
            return Integer.parseInt(ini(section, key, Integer.toString(fallback)));
        } catch (NumberFormatException e) {
            return fallback;
        }
    }

    /**
     * Host path of a Windows path ("C:\a\b"), each existing component in its real case, the
     * missing rest as given.
     */
    Path hostPath(String winPath) throws Refused {
        String p = winPath.strip().replace('/', '\\');
        if (p.length() < 2 || p.charAt(1) != ':' || !Character.isLetter(p.charAt(0))
                || (p.length() > 2 && p.charAt(2) != '\\'))
            throw new Refused("The path '" + winPath + "' is not a full path with a drive letter.");
        char letter = Character.toUpperCase(p.charAt(0));
        Path drive = folder.resolve("drives").resolve(String.valueOf(letter));
        if (!Files.isDirectory(drive))
            throw new Refused("The device is not ready. (" + letter + ":)");
        Path host = drive;
        for (String part : p.substring(Math.min(p.length(), 3)).split("\\\\")) {
            if (part.isEmpty())
                continue;
            if (part.equals(".") || part.equals("..") || !validName(part))
                throw new Refused("The filename, directory name, or volume label syntax is incorrect. ("
                        + winPath + ")");
            host = host.resolve(existingName(host, part));
        }
        return host;
    }

    /** The drive's kind from [drives] ("fixed", "cdrom", ...). */
    String driveType(char letter) {
        return ini("drives", String.valueOf(Character.toUpperCase(letter)), "fixed").toLowerCase(Locale.ROOT);
    }

    /** HSR attributes of an existing file; none when it has no such attribute. */
    static int attributes(Path host) {
        try {
            UserDefinedFileAttributeView view = Files.getFileAttributeView(host,
                    UserDefinedFileAttributeView.class, LinkOption.NOFOLLOW_LINKS);
            if (view == null || !view.list().contains("dosattrib"))
                return 0;
            ByteBuffer buf = ByteBuffer.allocate(view.size("dosattrib"));
            view.read("dosattrib", buf);
            int a = 0;
            for (byte b : buf.array()) {
                switch (Character.toUpperCase((char) b)) {
                case 'R' -> a |= READ_ONLY;
                case 'H' -> a |= HIDDEN;
                case 'S' -> a |= SYSTEM;
                default -> { }
                }
            }
            return a;
        } catch (IOException | UnsupportedOperationException e) {
            return 0;
        }
    }

    private static boolean validName(String part) {
        for (char c : part.toCharArray()) {
            if (c < 32 || "<>:\"|?*".indexOf(c) >= 0)
                return false;
        }
        return !part.endsWith(" ") && !part.endsWith(".");
    }

    private static String existingName(Path dir, String name) {
        if (!Files.isDirectory(dir))
            return name;
        if (Files.exists(dir.resolve(name), LinkOption.NOFOLLOW_LINKS))
            return name;
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path e : entries) {
                String n = e.getFileName().toString();
                if (n.equalsIgnoreCase(name))
                    return n;
            }
        } catch (IOException e) {
            // An unreadable folder matches nothing; creating in it fails later with its reason.
        }
        return name;
    }
}
