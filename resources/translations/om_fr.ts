<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>master</name>
    <message>
        <source>Default</source>
        <translation>Défaut</translation>
    </message>
</context>
<context>
    <name>ProfileAuthDialog</name>
    <message>
        <source>&lt;b&gt;Profile&lt;/b&gt;</source>
        <translation>&lt;b&gt;Profil&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password&lt;/b&gt;</source>
        <translation>&lt;b&gt;Mot de passe&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Manage profiles...</source>
        <translation>Gérer les profils...</translation>
    </message>
</context>
<context>
    <name>ProfileEditDialog</name>
    <message>
        <source>&lt;b&gt;Profile name&lt;/b&gt;</source>
        <translation>&lt;b&gt;Nom du profil&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password&lt;/b&gt;</source>
        <translation>&lt;b&gt;Mot de passe&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Changer le mot de passe</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password&lt;/b&gt; &lt;small&gt;(optional)&lt;/small&gt;</source>
        <translation>&lt;b&gt;Mot de passe&lt;/b&gt; &lt;small&gt;(facultatif)&lt;/small&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;New password&lt;/b&gt; &lt;small&gt;(optional)&lt;/small&gt;</source>
        <translation>&lt;b&gt;Nouveau mot de passe&lt;/b&gt; &lt;small&gt;(facultatif)&lt;/small&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Confirmation&lt;/b&gt;</source>
        <translation>&lt;b&gt;Confirmation&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Once you delete the profile, there is no going back. Please be certain.&lt;br/&gt;&lt;br/&gt;Are you sure you want to delete it?&lt;br/&gt;&lt;br/&gt;</source>
        <translation>Une fois le profil supprimé, il n'y a pas de retour possible. Soyez-en certain.&lt;br/&gt;&lt;br/&gt;Voulez-vous vraiment le supprimer ?&lt;br/&gt;&lt;br/&gt;</translation>
    </message>
    <message>
        <source>Show/Hide server list</source>
        <translation>Afficher/Masquer les serveurs</translation>
    </message>
    <message>
        <source>Add server...</source>
        <translation>Ajouter un serveur...</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>%1 - Create profile</source>
        <translation>%1 - Créer un profil</translation>
    </message>
    <message>
        <source>%1 - Edit %2's profile</source>
        <translation>%1 - Modifier le profil %2</translation>
    </message>
    <message>
        <source>%1 - Delete %2's profile</source>
        <translation>%1 - Supprimer le profil %2</translation>
    </message>
    <message>
        <source>You need to enter your password in order to view or edit the server list.</source>
        <translation>Saisissez votre mot de passe pour afficher ou modifier la liste des serveurs.</translation>
    </message>
    <message>
        <source>Profile name can't be blank.</source>
        <translation>Le nom du profil ne peut pas être vide.</translation>
    </message>
    <message>
        <source>Profile name already taken.</source>
        <translation>Ce nom de profil est déjà pris.</translation>
    </message>
    <message>
        <source>Password does not match the confirmation.</source>
        <translation>Le mot de passe ne correspond pas à la confirmation.</translation>
    </message>
    <message>
        <source>Bad password.</source>
        <translation>Mot de passe incorrect.</translation>
    </message>
    <message>
        <source>In master mode the profile's password is set again: check "Change password".</source>
        <translation>En mode maître, le mot de passe du profil est redéfini : cochez « Changer le mot de passe ».</translation>
    </message>
</context>
<context>
    <name>PEDServerList</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>&lt;Profile's name&gt;</source>
        <translation>&lt;Nom du profil&gt;</translation>
    </message>
    <message>
        <source>&lt;Profile's password&gt;</source>
        <translation>&lt;Mot de passe du profil&gt;</translation>
    </message>
</context>
<context>
    <name>ProfileManagerDialog</name>
    <message>
        <source>%1 stores information about your settings, servers, desks, and other user items in your user  profile.</source>
        <translation>%1 enregistre vos réglages, serveurs, bureaux et autres éléments dans votre profil utilisateur.</translation>
    </message>
    <message>
        <source>Create profile...</source>
        <translation>Créer un profil...</translation>
    </message>
    <message>
        <source>Edit profile...</source>
        <translation>Modifier le profil...</translation>
    </message>
    <message>
        <source>Delete profile...</source>
        <translation>Supprimer le profil...</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Verrouiller</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Déverrouiller</translation>
    </message>
    <message>
        <source>Create a master password</source>
        <translation>Créer un mot de passe maître</translation>
    </message>
    <message>
        <source>Unlock master mode</source>
        <translation>Déverrouiller le mode maître</translation>
    </message>
    <message>
        <source>Lock master mode</source>
        <translation>Verrouiller le mode maître</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Changer le mot de passe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>%1 - Profile manager</source>
        <translation>%1 - Gestionnaire de profils</translation>
    </message>
</context>
<context>
    <name>MasterDialog</name>
    <message>
        <source>The master mode is used to protect profiles against
non-authorized edits. When setting a master
password all existing profiles are erased.</source>
        <translation>Le mode maître protège les profils contre
les modifications non autorisées. La création d'un mot
de passe maître efface tous les profils existants.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Mot de passe :&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;New password:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Nouveau mot de passe :&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Confirmation:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Confirmation :&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Password can't be blank.</source>
        <translation>Le mot de passe ne peut pas être vide.</translation>
    </message>
    <message>
        <source>Password doest not match the confirmation.</source>
        <translation>Le mot de passe ne correspond pas à la confirmation.</translation>
    </message>
    <message>
        <source>Password is not valid.</source>
        <translation>Mot de passe non valide.</translation>
    </message>
    <message>
        <source>The current password can't be blank.</source>
        <translation>Le mot de passe actuel ne peut pas être vide.</translation>
    </message>
    <message>
        <source>The current password is not valid.</source>
        <translation>Le mot de passe actuel n'est pas valide.</translation>
    </message>
    <message>
        <source>The new password can't be blank.</source>
        <translation>Le nouveau mot de passe ne peut pas être vide.</translation>
    </message>
</context>
</TS>
